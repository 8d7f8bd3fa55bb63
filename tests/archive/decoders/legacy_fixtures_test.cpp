// The legacy fixtures' deflate64 and imploded entries, decoded straight from their compressed
// bytes and checked against MANIFEST.tsv.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "archive/decoders/decode_run.h"
#include "archive/decoders/deflate64.h"
#include "archive/decoders/explode.h"
#include "archive/decoders/zip_members.h"
#include "support/legacy_manifest.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::LegacyManifestLine;

TEST(LegacyFixturesTest, DeflatedAndImplodedEntriesDecodeByteForByte) {
  const std::vector<LegacyManifestLine> manifest = test::ReadLegacyManifest();
  test::TempDir dir;
  std::map<std::string, const LegacyManifestLine*> written;  // output file -> its manifest line
  int decoded = 0;
  for (const LegacyManifestLine& line : manifest) {
    if (line.method != 6 && line.method != 9) continue;
    SCOPED_TRACE(line.archive + " " + line.entry);
    const auto members =
        test::ReadZipMembers(test::ReadFile(test::FixturePath("legacy/" + line.archive)));
    const auto m = std::find_if(members.begin(), members.end(),
                                [&](const auto& x) { return x.name == line.entry; });
    ASSERT_NE(m, members.end());
    const bool damaged = line.archive.rfind("bad_", 0) == 0;
    const auto r = test::DecodeBytes(line.method == 6 ? Explode : Inflate64, m->data,
                                     m->uncompressedSize, m->flags);
    EXPECT_LE(r.output.size(), m->uncompressedSize);
    if (damaged) {
      // The data ends inside the first tree description.
      EXPECT_EQ(r.status, -3);
      EXPECT_NE(r.crc, line.crc);
    } else {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.crc, line.crc);
      EXPECT_EQ(r.output.size(), line.uncompressedSize);
    }
    const std::string file = "out" + std::to_string(decoded++);
    test::WriteFile(dir / file, r.output);
    written[file] = &line;
  }
  EXPECT_GE(decoded, 80);
  // SHA-256 of every output, against the manifest.
  const auto sums = test::RunCommand("cd " + test::ShellQuote(dir.Path()) + " && sha256sum out*");
  ASSERT_EQ(sums.exitCode, 0) << sums.err;
  std::stringstream ss(sums.out);
  std::string sum, file;
  int checked = 0;
  while (ss >> sum >> file) {
    const LegacyManifestLine& line = *written.at(file);
    EXPECT_EQ(sum, line.sha256) << line.archive << " " << line.entry;
    ++checked;
  }
  EXPECT_EQ(checked, decoded);
}

}  // namespace
}  // namespace velmaret
