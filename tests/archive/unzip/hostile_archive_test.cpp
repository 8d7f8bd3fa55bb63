// Hostile archives: entries whose declared size lies.
#include <gtest/gtest.h>

#include "archive/unzip/extraction_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::Extraction;
using test::ReadFile;
using test::ZipBuilder;
using test::ZipEntry;

// The archive with the declared uncompressed size of the entry called name set to size in its
// central and its local header.
Bytes WithDeclaredSize(Bytes zip, const std::string& name, uint32_t size) {
  size_t end = zip.size() - 22;
  while (end > 0 && Le32(&zip[end]) != kEndRecordSig) --end;
  size_t at = Le32(&zip[end + 16]);
  for (unsigned i = 0; i < Le16(&zip[end + 10]); ++i) {
    const size_t nameLength = Le16(&zip[at + 28]);
    if (std::string(zip.begin() + static_cast<long>(at) + 46,
                    zip.begin() + static_cast<long>(at + 46 + nameLength)) == name) {
      PutLe32(&zip[at + 24], size);
      PutLe32(&zip[Le32(&zip[at + 42]) + 22], size);
    }
    at += 46 + nameLength + Le16(&zip[at + 30]) + Le16(&zip[at + 32]);
  }
  return zip;
}

Bytes Zip64Block(uint64_t value) {
  Bytes block;
  test::PutLe16(block, 0x0001);
  test::PutLe16(block, 8);
  test::PutLe64(block, value);
  return block;
}

TEST(HostileArchiveTest, AnEntryDecodingToAnotherSizeThanDeclaredFailsItsCheck) {
  const std::string text = std::string(100, 't');
  ZipEntry stored = test::TextEntry("e", std::string(1000, 's'));
  ZipEntry deflated = test::TextEntry("e", text, 8);
  ZipEntry zip64 = deflated;
  zip64.uncompressedSize = 0xFFFFFFFF;
  zip64.localExtra = zip64.centralExtra = Zip64Block(uint64_t{1} << 46);
  const Bytes deflatedZip = ZipBuilder().Add(deflated).Build();
  struct Case {
    std::string what;
    Bytes archive;  // its true form; the entry e is then given a lying size
    std::string entry;
    int64_t change;  // added to the true size
  } cases[] = {
      {"stored, declared larger", ZipBuilder().Add(stored).Build(), "e", 100},
      {"stored, declared smaller", ZipBuilder().Add(stored).Build(), "e", -100},
      {"deflated, declared 0xFFFFFFF0", deflatedZip, "e", 0xFFFFFFF0 - 100},
      {"deflated, declared smaller", deflatedZip, "e", -1},
      {"shrunk", ReadFile(test::FixturePath("legacy/hw_shrink.zip")), "code/Widget.java", 100},
      {"reduced, factor 1", ReadFile(test::FixturePath("legacy/hw_reduce1.zip")),
       "code/Widget.java", 100},
      {"reduced, factor 4", ReadFile(test::FixturePath("legacy/hw_reduce4.zip")),
       "code/Widget.java", 100},
      {"imploded", ReadFile(test::FixturePath("legacy/hw_implode_4k2.zip")), "code/Widget.java",
       100},
      {"deflate64", ReadFile(test::FixturePath("legacy/7z_deflate64.zip")), "code/Widget.java",
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Extraction truth;
    ASSERT_EQ(truth.Run(c.archive, {c.entry}), 1);
    ASSERT_TRUE(truth.reports.empty());
    const std::string content = truth.Content(c.entry);

    Extraction x;
    const auto lie = static_cast<uint32_t>(static_cast<int64_t>(content.size()) + c.change);
    EXPECT_EQ(x.Run(WithDeclaredSize(c.archive, c.entry, lie), {c.entry}), 1);
    EXPECT_EQ(x.Codes(), std::vector<int32_t>{kCrcCheckFailed});
    // The bytes decoded are kept.
    const std::string got = x.Content(c.entry);
    const size_t common = std::min(got.size(), content.size());
    EXPECT_EQ(got.substr(0, common), content.substr(0, common));
    EXPECT_GE(got.size(), std::min<size_t>(lie, content.size()));
  }

  // A Zip64 entry declaring 2^46 bytes that holds 100.
  Extraction x;
  EXPECT_EQ(x.Run(ZipBuilder().Add(zip64).Add("after", "after").Build()), 2);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>{kCrcCheckFailed});
  EXPECT_EQ(x.reports[0].fileName, x.Out("e"));
  EXPECT_EQ(x.Content("e"), text);
  EXPECT_EQ(x.Content("after"), "after");
}

}  // namespace
}  // namespace velmaret
