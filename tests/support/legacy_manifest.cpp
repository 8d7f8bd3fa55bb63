/*
 * Parses the tab-separated index of the legacy fixtures into one record per entry; an index that
 * cannot be opened gives an empty list.
 */
#include "support/legacy_manifest.h"

#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace velmaret::test {

std::vector<LegacyManifestLine> ReadLegacyManifest() {
  std::ifstream in(FixturePath("legacy/MANIFEST.tsv"));
  std::vector<LegacyManifestLine> lines;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // Skips blank and short rows. getline yields no field after a trailing tab, so a row with an
    // empty last column is skipped too.
    if (cols.size() < 8) continue;
    LegacyManifestLine m;
    m.archive = cols[0];
    m.entry = cols[1];
    m.method = static_cast<unsigned>(std::stoul(cols[2]));
    // Base 16 accepts the 0x prefix; text that is no number throws.
    m.flags = static_cast<uint16_t>(std::stoul(cols[3], nullptr, 16));  // "0x0000"
    m.compressedSize = std::stoull(cols[4]);
    m.uncompressedSize = std::stoull(cols[5]);
    m.crc = static_cast<uint32_t>(std::stoul(cols[6], nullptr, 16));
    m.sha256 = cols[7];
    lines.push_back(m);
  }
  return lines;
}

}  // namespace velmaret::test
