// Every shrunk and reduced entry of the legacy fixtures, decoded straight from its compressed
// bytes, against the CRC and SHA-256 that MANIFEST.tsv records.
#include <gtest/gtest.h>

#include <map>

#include "archive/decoders/zip_members.h"
#include "byte_coded_run.h"
#include "support/legacy_manifest.h"
#include "support/sha256.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;

// Joins a manifest line to the archive member it names and to the result of decoding it. crc is
// computed by the host during decoding; the recorded one is in line.
struct Decoded {
  test::LegacyManifestLine line;
  test::TZipMember entry;
  Bytes output;
  uint32_t crc = 0;
  std::vector<std::string> shown;
  std::string finalRaise;
};

std::vector<Decoded> DecodeLegacyFixtures() {
  std::vector<Decoded> all;
  std::map<std::string, std::vector<test::TZipMember>> archives;
  for (const auto& line : test::ReadLegacyManifest()) {
    // In the ZIP format method 1 is shrinking and methods 2 to 5 are reducing.
    if (line.method < 1 || line.method > 5) continue;
    // Creates an empty list on the first line that names an archive, so each archive's members are
    // read once and reused.
    auto& entries = archives[line.archive];
    if (entries.empty())
      entries = test::ReadZipMembers(test::ReadFile(test::FixturePath("legacy/" + line.archive)));
    for (const auto& e : entries) {
      // A missing name adds no result and a repeated one adds several, which changes the count the
      // first test compares.
      if (e.name != line.entry) continue;
      test::DecodeRun run;
      run.Run(e.method, e.data, e.uncompressedSize);
      all.push_back({line, e, run.output, run.host.FinalCrc(), run.shown, run.finalRaise});
    }
  }
  return all;
}

const std::vector<Decoded>& Legacy() {
  // Decoded on first use and kept until the program ends, so references into it stay valid.
  static const std::vector<Decoded> all = DecodeLegacyFixtures();
  return all;
}

TEST(ByteCodedFixturesTest, EveryIntactEntryDecodesByteForByte) {
  size_t listed = 0;
  for (const auto& line : test::ReadLegacyManifest())
    listed += line.method >= 1 && line.method <= 5;
  ASSERT_EQ(Legacy().size(), listed);  // every listed entry was found in its archive
  for (const Decoded& d : Legacy()) {
    // Damaged fixtures cannot match their recorded values and have tests of their own below.
    if (d.line.archive.rfind("bad_", 0) == 0) continue;
    const std::string what = d.line.archive + " " + d.line.entry;
    EXPECT_EQ(d.output.size(), d.line.uncompressedSize) << what;
    EXPECT_EQ(d.crc, d.line.crc) << what;
    EXPECT_EQ(test::Sha256Hex(d.output), d.line.sha256) << what;
    EXPECT_TRUE(d.shown.empty()) << what;
  }
}

// Returns the first entry of the archive, which is enough for fixtures with a single listed entry.
const Decoded& Find(const std::string& archive) {
  for (const Decoded& d : Legacy())
    if (d.line.archive == archive) return d;
  throw std::runtime_error("missing fixture " + archive);
}

TEST(ByteCodedFixturesTest, UnknownShrinkSubCodeIsBadBlockAndTheCrcFails) {
  const Decoded& d = Find("bad_shrink_ctrl.zip");
  EXPECT_EQ(d.shown, std::vector<std::string>{"Bad block"});
  EXPECT_LT(d.output.size(), d.line.uncompressedSize);
  EXPECT_NE(d.crc, d.line.crc);
}

TEST(ByteCodedFixturesTest, TruncatedReducedEntryStopsQuietlyAndTheCrcFails) {
  const Decoded& d = Find("bad_reduce_truncated.zip");
  // Running out of input gives no message, so only the short output and the CRC reveal it.
  EXPECT_TRUE(d.shown.empty());
  EXPECT_TRUE(d.finalRaise.empty());
  EXPECT_LT(d.output.size(), d.line.uncompressedSize);
  EXPECT_NE(d.crc, d.line.crc);
}

}  // namespace
}  // namespace velmaret
