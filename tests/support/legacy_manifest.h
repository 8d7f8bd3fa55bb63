#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmaret::test {

// One line of the legacy fixtures' index, legacy/MANIFEST.tsv: an entry of one fixture archive
// with what its header records and the SHA-256 of its content.
struct LegacyManifestLine {
  std::string archive;
  std::string entry;
  unsigned method = 0;
  uint16_t flags = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint32_t crc = 0;
  std::string sha256;  // lower-case hex
};

// Every line of legacy/MANIFEST.tsv in file order, the column names left out.
std::vector<LegacyManifestLine> ReadLegacyManifest();

}  // namespace velmaret::test
