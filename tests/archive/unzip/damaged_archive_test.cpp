// Damaged archives end with the reader's error codes, never a crash, a hang or a file outside
// the target folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "archive/unzip/extraction_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::Extraction;
using test::ZipBuilder;
using test::ZipEntry;

Bytes SmallArchive() {
  ZipEntry dd;
  dd.name = "dir/dd.txt";
  dd.data = test::ToBytes(std::string(300, 'd'));
  dd.method = 8;
  dd.flags = 8;
  return ZipBuilder()
      .Add("a.txt", "alpha alpha alpha")
      .Add(dd)
      .Add("dir/", "")
      .Add("z.bin", std::string(200, 'z'), 8)
      .Build();
}

// A method byte flipped to 1..5 sends the data to unshrink or unreduce, which may find it bad.
const std::set<int32_t> kExpectedCodes = {kBadLocalHeaderOffset, kCrcCheckFailed, kErrorOpeningFile,
                                          kUnsupportedMethod,    kBadBlock,       kStackOverflow};

// Runs one damaged archive and checks what may come of it.
void ExpectContained(const Bytes& archive, const std::string& what) {
  Extraction x;
  x.unZip.SetCreateStoredDirs(true);
  int32_t count = x.Run(archive);
  EXPECT_GE(count, 0) << what;
  for (int32_t code : x.Codes()) EXPECT_TRUE(kExpectedCodes.count(code)) << what << ": " << code;
  // Only the archive and the target folder are in the temporary folder.
  for (const std::string& rel : test::ListFiles(x.dir.Path()))
    EXPECT_TRUE(rel == "a.zip" || rel.rfind("out/", 0) == 0) << what << ": " << rel;
}

TEST(DamagedArchiveTest, EveryTruncationPoint) {
  const Bytes whole = SmallArchive();
  for (size_t length = 0; length < whole.size(); ++length)
    ExpectContained(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)),
                    "cut at " + std::to_string(length));
}

TEST(DamagedArchiveTest, EveryFlippedByte) {
  const Bytes whole = SmallArchive();
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t mask : {0xFF, 0x80, 0x01}) {
      Bytes damaged = whole;
      damaged[at] ^= mask;
      ExpectContained(damaged, "byte " + std::to_string(at) + " ^ " + std::to_string(mask));
    }
  }
}

TEST(DamagedArchiveTest, AbsurdSizesAndOffsets) {
  struct Case {
    std::string what;
    ZipEntry entry;
    // Its data would reach over the next entry, which is then left out, and beyond the end of
    // the archive, which cuts it short: it fails and does not count.
    bool claimsTheNext;
  };
  std::vector<Case> cases;
  for (uint16_t method : {0, 8}) {
    ZipEntry e;
    e.name = "e.bin";
    e.data = test::ToBytes(std::string(1000, 'e'));
    e.method = method;
    e.uncompressedSize = 0xFFFFFFF0;
    cases.push_back({"huge uncompressed size, method " + std::to_string(method), e, false});
    e.uncompressedSize.reset();
    e.compressedSize = 0xFFFFFFF0;
    cases.push_back({"huge compressed size, method " + std::to_string(method), e, true});
    e.compressedSize = 1;
    cases.push_back({"tiny compressed size, method " + std::to_string(method), e, false});
  }
  for (const Case& c : cases) {
    Extraction x;
    EXPECT_EQ(x.Run(ZipBuilder().Add(c.entry).Add("after.txt", "after").Build()),
              c.claimsTheNext ? 0 : 2)
        << c.what;
    std::vector<int32_t> codes = x.Codes();
    if (c.claimsTheNext) {
      ASSERT_FALSE(codes.empty()) << c.what;
      EXPECT_EQ(codes[0], kBadLocalHeaderOffset) << c.what;
      EXPECT_EQ(x.reports[0].fileName, "after.txt") << c.what;
      codes.erase(codes.begin());
      EXPECT_FALSE(test::PathExists(x.Out("after.txt"))) << c.what;
    } else {
      EXPECT_EQ(x.Content("after.txt"), "after") << c.what;
    }
    // Either the entry comes out right or its check fails.
    if (codes.empty())
      EXPECT_EQ(x.Content("e.bin"), std::string(1000, 'e')) << c.what;
    else
      EXPECT_EQ(codes, std::vector<int32_t>{kCrcCheckFailed}) << c.what;
  }

  // Every recorded offset past the end of the file.
  Bytes zip = ZipBuilder().Add("a", "1").Add("b", "2").Build();
  for (size_t i = 0; i + 4 <= zip.size(); ++i)
    if (Le32(&zip[i]) == kCentralHeaderSig) PutLe32(&zip[i + 42], 0x7FFFFFF0);
  Extraction x;
  EXPECT_EQ(x.Run(zip), 0);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>(2, kBadLocalHeaderOffset));
}

}  // namespace
}  // namespace velmaret
