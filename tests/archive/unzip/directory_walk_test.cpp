#include <gtest/gtest.h>

#include "archive/detection/detection_support.h"
#include "archive/unzip/extraction_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::Extraction;
using test::TextEntry;
using test::ToBytes;
using test::ZipBuilder;
using test::ZipEntry;

Bytes ThreeEntries(const Bytes& prefix) {
  return ZipBuilder()
      .Prefix(prefix)
      .OffsetsIncludePrefix(false)
      .Add(TextEntry("first.txt", "one"))
      .Add(TextEntry("second.txt", "two", 8))
      .Add(TextEntry("third.txt", "three"))
      .Build();
}

TEST(DirectoryWalkTest, PrefixBeforeTheArchiveIsFoundFromTheFirstEntry) {
  Extraction x;
  EXPECT_EQ(x.Run(ThreeEntries(Bytes(100, 'P'))), 3);
  EXPECT_TRUE(x.reports.empty());
  EXPECT_EQ(x.unZip.OffsetCorrection(), 0u);
  EXPECT_EQ(x.Content("third.txt"), "three");
}

TEST(DirectoryWalkTest, LocalHeadersBeyondTheSearchWindowAreReported) {
  Extraction x;
  EXPECT_EQ(x.Run(ThreeEntries(Bytes(40000, 'P'))), 0);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>(3, kBadLocalHeaderOffset));
  EXPECT_EQ(x.reports[1].fileName, "second.txt");
  EXPECT_TRUE(x.unZip.ExtractedCount() == 0 && !test::PathExists(x.Out()));
}

TEST(DirectoryWalkTest, NoSearchWhenTheFirstEntryIsNotSelected) {
  Extraction x;
  EXPECT_EQ(x.Run(ThreeEntries(Bytes(100, 'P')), {"second.txt", "third.txt"}), 0);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>(2, kBadLocalHeaderOffset));
}

TEST(DirectoryWalkTest, Zip64FieldsGiveSizesAndOffsets) {
  // Both headers say 0xFFFFFFFF; the Zip64 blocks hold the values.
  const std::string data = "zip64 entry data";
  auto zip64 = [](std::initializer_list<uint64_t> values) {
    Bytes b;
    test::PutLe16(b, 1);
    test::PutLe16(b, static_cast<uint16_t>(8 * values.size()));
    for (uint64_t v : values) test::PutLe64(b, v);
    return b;
  };
  ZipEntry first = TextEntry("pad.txt", "pad");
  ZipEntry e = TextEntry("big.bin", data);
  e.uncompressedSize = 0xFFFFFFFF;
  e.compressedSize = 0xFFFFFFFF;
  e.localExtra = zip64({data.size(), data.size()});
  Bytes zip = ZipBuilder().Add(first).Add(e).Zip64Records(true).Build();
  // Point the second central header's offset at its Zip64 block as well.
  const uint8_t sig[] = {'P', 'K', 1, 2};
  auto c1 = std::search(zip.begin(), zip.end(), sig, sig + 4);
  auto c2 = std::search(c1 + 4, zip.end(), sig, sig + 4);
  uint32_t offset = Le32(&*c2 + 42);
  PutLe32(&*c2 + 42, 0xFFFFFFFF);
  Bytes central = zip64({data.size(), data.size(), offset});
  size_t at = static_cast<size_t>(c2 - zip.begin());
  zip[at + 30] = static_cast<uint8_t>(central.size());
  zip[at + 31] = 0;
  size_t nameEnd = at + 46 + e.name.size();
  Bytes rebuilt(zip.begin(), zip.begin() + static_cast<long>(nameEnd));
  rebuilt.insert(rebuilt.end(), central.begin(), central.end());
  rebuilt.insert(rebuilt.end(), zip.begin() + static_cast<long>(nameEnd), zip.end());
  // The end records' directory sizes grow by the block.
  for (size_t i = rebuilt.size() - 22; i + 4 <= rebuilt.size(); --i) {
    if (Le32(&rebuilt[i]) == kEndRecordSig) {
      PutLe32(&rebuilt[i + 12], Le32(&rebuilt[i + 12]) + static_cast<uint32_t>(central.size()));
      break;
    }
  }
  for (size_t i = 0; i + 4 <= rebuilt.size(); ++i) {
    if (Le32(&rebuilt[i]) == kZip64EndRecordSig) {
      uint64_t size = Le64(&rebuilt[i + 40]) + central.size();
      for (int k = 0; k < 8; ++k) rebuilt[i + 40 + k] = static_cast<uint8_t>(size >> (8 * k));
      break;
    }
  }
  Extraction x;
  EXPECT_EQ(x.Run(rebuilt), 2);
  EXPECT_TRUE(x.reports.empty()) << x.reports[0].code;
  EXPECT_EQ(x.Content("big.bin"), data);
}

TEST(DirectoryWalkTest, ScanWithoutDirectoryReadsDeferredSizesFromDescriptors) {
  Bytes zip = ZipBuilder()
                  .Add(TextEntry("stored.txt", std::string(40000, 's'), 0, 8))
                  .Add(TextEntry("deflated.txt", std::string(50000, 'd') + "tail", 8, 8))
                  .Add(TextEntry("empty/", "", 0, 8))
                  .Add(TextEntry("last.txt", "last"))
                  .CentralDirectory(false)
                  .Build();
  Extraction x;
  EXPECT_EQ(x.Run(zip), 4);
  EXPECT_EQ(x.unZip.FoundHeaders(), THeaderTypeState{THeaderType::htLocal});
  EXPECT_TRUE(x.reports.empty());
  EXPECT_EQ(x.Content("stored.txt"), std::string(40000, 's'));
  EXPECT_EQ(x.Content("deflated.txt"), std::string(50000, 'd') + "tail");
  EXPECT_EQ(x.Content("last.txt"), "last");
}

TEST(DirectoryWalkTest, ScanEndsAfterADeferredEntryWithoutDescriptor) {
  // The stored data ends without a descriptor: nothing tells where it ends.
  ZipEntry e = TextEntry("odd.bin", "abc", 0);
  e.flags = 8;
  Bytes zip = ZipBuilder().Add(e).Add(TextEntry("next.txt", "n")).CentralDirectory(false).Build();
  const uint8_t dd[] = {'P', 'K', 7, 8};
  auto at = std::search(zip.begin(), zip.end(), dd, dd + 4);
  ASSERT_NE(at, zip.end());
  *at = 'X';
  Extraction x;
  std::vector<std::pair<std::string, bool>> ends;
  x.unZip.OnEnd = [&](TZipCommon*, const std::string& f, bool pass) { ends.push_back({f, pass}); };
  // Its sizes are not known (0 in its local header stand for "later"): it fails, counts for
  // nothing and writes no file.
  EXPECT_EQ(x.Run(zip), 0);
  EXPECT_EQ(ends, (std::vector<std::pair<std::string, bool>>{{x.Out("odd.bin"), false}}));
  EXPECT_FALSE(test::PathExists(x.Out("odd.bin")));
}

TEST(DirectoryWalkTest, ScanSkipsASpanningMarkerAndAsksOnCorruptZipHeader) {
  Bytes zip = ZipBuilder().Add(TextEntry("a.txt", "a")).CentralDirectory(false).Build();
  zip.insert(zip.begin(), {'P', 'K', 7, 8});
  for (bool cancel : {false, true}) {
    Extraction x;
    int asked = 0;
    x.unZip.OnCorruptZipHeader = [&](TZipCommon*, THeaderTypeState flags, bool& c) {
      ++asked;
      EXPECT_TRUE(c);
      EXPECT_EQ(flags, THeaderTypeState{THeaderType::htLocal});
      c = cancel;
    };
    test::WriteFile(x.dir / "a.zip", zip);
    x.unZip.SetArchiveFile(x.dir / "a.zip");
    x.unZip.SetExtractDir(x.Out());
    x.unZip.FileSpec() = {"*"};
    // Detection takes the marker for a spanned archive; read it as one whose scan starts there.
    x.unZip.SetDetected(TArcType::atZip);
    x.unZip.Dir().StartOffset = 0;
    x.unZip.Dir().FoundHeaders = THeaderTypeState{THeaderType::htLocal};
    EXPECT_EQ(x.unZip.Extract(), cancel ? 0 : 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(x.reports.empty());
  }
}

// A handler that changes the lists in the middle of the walk (here OnError, after the first
// entry's missing local header) changes what the rest of the walk selects.
TEST(DirectoryWalkTest, ListsChangedByAnEventHandlerHoldForTheRestOfTheWalk) {
  Extraction x;
  auto onError = x.unZip.OnError;
  x.unZip.OnError = [&](TZipCommon* sender, const std::string& file, const std::string& message,
                        const std::string& volume, int32_t code) {
    onError(sender, file, message, volume, code);
    sender->FileSpec() = {"THIRD.TXT"};
  };
  EXPECT_EQ(x.Run(ThreeEntries(Bytes(40000, 'P')), {"*"}), 0);
  ASSERT_EQ(x.Codes(), std::vector<int32_t>(2, kBadLocalHeaderOffset));
  EXPECT_EQ(x.reports[1].fileName, "third.txt");
}

TEST(DirectoryWalkTest, ReadsTheDirectoryInLargeBlocks) {
  ZipBuilder builder;
  for (int i = 0; i < 3000; ++i) builder.Add("folder/entry" + std::to_string(i) + ".class", "c");
  builder.Add("last.txt", "last");
  Extraction x;
  test::WriteFile(x.dir / "a.zip", builder.Build());
  x.unZip.SetArchiveFile(x.dir / "a.zip");
  x.unZip.SetExtractDir(x.Out());
  x.unZip.FileSpec() = {"last.txt"};
  TMemoryStream32 file(test::ReadFile(x.dir / "a.zip"));
  test::CountingStream counting(file);
  x.unZip.ProcessArchive(&counting);
  EXPECT_EQ(x.Content("last.txt"), "last");
  // About 200 KB of directory: a few reads of 64 KiB, not several per header.
  EXPECT_LT(counting.reads, 20);
}

TEST(DirectoryWalkTest, NamesPassedOverByTheirLastByteLeaveTheStateOfAFullWalk) {
  // A file spec such as "MANIFEST.MF" rules out names by their last byte, and the walk passes
  // over them unconverted; an exclusion mask that matches nothing turns that off. Both walks
  // must list, extract and leave behind the same: counts, files, the stored name, the header
  // buffer and what the last extra field told.
  struct TState {
    int32_t extracted;
    std::vector<std::string> files;
    std::string storedName;
    TCentralHeader central;
    TExtraFieldInfo extra;
    int64_t notFound;
  };
  auto walk = [](const Bytes& zip, const TStrings& specs, const TStrings& excludes) {
    Extraction x;
    test::WriteFile(x.dir / "a.zip", zip);
    x.unZip.SetArchiveFile(x.dir / "a.zip");
    x.unZip.SetExtractDir(x.Out());
    x.unZip.FileSpec() = specs;
    x.unZip.ExcludeSpec() = excludes;
    TMemoryStream32 file(test::ReadFile(x.dir / "a.zip"));
    x.unZip.ProcessArchive(&file);
    const TZipDirectoryState& dir = x.unZip.Directory();
    return TState{x.unZip.ExtractedCount(),
                  test::PathExists(x.Out()) ? test::ListFiles(x.Out()) : std::vector<std::string>{},
                  dir.StoredName,
                  dir.CentralHeader,
                  dir.Extra,
                  x.unZip.EntriesNotFound()};
  };
  ZipEntry aesLast = TextEntry("last.txt", "t");
  // An AES block (strength 3, method 8) in the last central header only.
  aesLast.centralExtra = {0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 8, 0};
  ZipEntry nulInName = TextEntry(std::string("ok.mf\0x", 8), "n");
  const Bytes archives[] = {
      ZipBuilder()
          .Add("META-INF\\MANIFEST.MF", "m")
          .Add("a/b.class", "c")
          .Add("x.txt", "t")
          .Build(),
      ZipBuilder().Add("a.class", "c").Add(std::string("b\\c\\MANIFEST.MF"), "m").Build(),
      ZipBuilder().Add("MANIFEST.MF", "m").Add("a.class", "c").Add(aesLast).Build(),
      ZipBuilder().Add(nulInName).Add("caf\xc3\xa9", "e").Add("d.txt", "d").Build(),
  };
  for (size_t a = 0; a < std::size(archives); ++a) {
    for (const TStrings& specs : {TStrings{"MANIFEST.MF"}, TStrings{"none.mf"}, TStrings{"ok.mf"},
                                  TStrings{"CAF\xc3\xa9"}}) {
      const TState fast = walk(archives[a], specs, {});
      const TState full = walk(archives[a], specs, {"no such name"});
      const std::string what = std::to_string(a) + " " + specs[0];
      EXPECT_EQ(fast.extracted, full.extracted) << what;
      EXPECT_EQ(fast.files, full.files) << what;
      EXPECT_EQ(fast.storedName, full.storedName) << what;
      EXPECT_EQ(fast.central.bytes, full.central.bytes) << what;
      EXPECT_EQ(fast.extra.LastBlockId, full.extra.LastBlockId) << what;
      EXPECT_EQ(fast.extra.Aes, full.extra.Aes) << what;
      EXPECT_EQ(fast.notFound, full.notFound) << what;
    }
  }
  // The AES block of the last header is known after a walk that passed over it.
  EXPECT_TRUE(walk(archives[2], {"none.mf"}, {}).extra.HasAes());
}

TEST(DirectoryWalkTest, CancelStopsTheWalk) {
  Extraction x;
  int excluded = 0;
  x.unZip.ExcludeSpec() = {"b*"};
  x.unZip.OnExcludeFile = [&](TZipCommon* sender, const std::string&) {
    ++excluded;
    sender->SetCancel(true);
  };
  EXPECT_EQ(x.Run(ZipBuilder().Add("a", "1").Add("b", "2").Add("c", "3").Build()), 0);
  EXPECT_EQ(excluded, 1);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>{kUserCanceled});
  EXPECT_FALSE(test::PathExists(x.Out("a")));
}

}  // namespace
}  // namespace velmaret
