#include <gtest/gtest.h>

#include "archive/detection/detection_support.h"

namespace velmaret {
namespace {

using namespace test;
using enum THeaderType;

struct Located {
  int64_t result;
  THeaderTypeState found;
  uint32_t correction;
};

Located Locate(TUnJar& unJar, const Bytes& bytes) {
  TMemoryStream32 stream(bytes);
  int64_t result = unJar.LocateDirectory(stream);
  return {result, unJar.FoundHeaders(), unJar.OffsetCorrection()};
}

Bytes Archive() { return ZipBuilder().Add("a.txt", "alpha").Add("b/c.txt", "gamma", 8).Build(); }

// Positions of the Zip64 records in an archive built with Zip64Records(true) and no comment.
size_t EndAt(const Bytes& z) { return z.size() - 22; }
size_t LocatorAt(const Bytes& z) { return EndAt(z) - 20; }
size_t Zip64At(const Bytes& z) { return LocatorAt(z) - 56; }

void Put32(Bytes& b, size_t at, uint32_t v) { PutLe32(b.data() + at, v); }
void Put64(Bytes& b, size_t at, uint64_t v) {
  Put32(b, at, static_cast<uint32_t>(v));
  Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

TEST(LocateDirectory, OrdinaryArchiveGivesTheFirstCentralHeader) {
  Bytes z = Archive();
  TUnJar unJar(nullptr);
  Located l = Locate(unJar, z);
  EXPECT_EQ(l.result, EndDirOffset(z));
  EXPECT_EQ(l.found, (THeaderTypeState{htLocal, htCentral, htEnding}));
  EXPECT_EQ(l.correction, 0u);
  EXPECT_EQ(unJar.Directory().CentralHeader.Signature(), kCentralHeaderSig);
  EXPECT_EQ(unJar.Directory().LocalHeader.NameLength(), 5);  // the first entry's local header
  EXPECT_EQ(unJar.Directory().EndRecord.TotalEntries(), 2);
  EXPECT_EQ(unJar.Directory().Locator.Signature(), 0u);
}

TEST(LocateDirectory, Zip64RecordsGiveTheDirectoryPosition) {
  // The 22-byte record says "see the Zip64 record"; only the Zip64 records lead to the directory.
  Bytes z = ZipBuilder().Add("a.txt", "alpha").Zip64Records(true).Build();
  Put32(z, EndAt(z) + 12, 0xFFFFFFFF);
  Put32(z, EndAt(z) + 16, 0xFFFFFFFF);
  TUnJar unJar(nullptr);
  Located l = Locate(unJar, z);
  const TZipDirectoryState& dir = unJar.Directory();
  EXPECT_EQ(l.found, (THeaderTypeState{htLocal, htCentral, htEnding, htLocator, htEnding64}));
  EXPECT_EQ(dir.Locator.Signature(), kZip64LocatorSig);
  EXPECT_EQ(dir.Locator.RecordOffset(), Zip64At(z));
  EXPECT_EQ(dir.EndRecord64.Signature(), kZip64EndRecordSig);
  EXPECT_EQ(l.result, static_cast<int64_t>(Zip64At(z) - dir.EndRecord64.DirectorySize()));
  EXPECT_EQ(l.result, static_cast<int64_t>(dir.EndRecord64.DirectoryOffset()));
  EXPECT_EQ(l.correction, 0u);

  // A wrong Zip64 directory size misses the directory; the 32-bit fallback leads before the
  // file start, so the search ends with the end records noted and nothing else.
  Put64(z, Zip64At(z) + 40, dir.EndRecord64.DirectorySize() + 8);
  TUnJar other(nullptr);
  l = Locate(other, z);
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.found, (THeaderTypeState{htEnding, htLocator, htEnding64}));
}

TEST(LocateDirectory, LocatorWithoutZip64RecordIsKeptAlone) {
  Bytes z = ZipBuilder().Add("a.txt", "alpha").Zip64Records(true).Build();
  Put32(z, Zip64At(z), 0);
  TUnJar unJar(nullptr);
  Locate(unJar, z);
  EXPECT_EQ(unJar.Directory().Locator.Signature(), kZip64LocatorSig);
  EXPECT_EQ(unJar.Directory().EndRecord64.Signature(), 0u);
}

TEST(LocateDirectory, DirectoryFoundByTheFallbackGivesTheOffsetCorrection) {
  // A 500-byte stub before a Zip64 archive whose offsets do not count it. The Zip64 record's
  // position misses; the 22-byte record's size (here covering the Zip64 records too) leads to
  // the directory, and the correction is the stub length.
  Bytes z = ZipBuilder()
                .Prefix(Bytes(500, '#'))
                .OffsetsIncludePrefix(false)
                .Add("a.txt", "alpha")
                .Zip64Records(true)
                .Build();
  Put32(z, EndAt(z) + 12, EndDirSize(z) + 76);
  TUnJar unJar(nullptr);
  Located l = Locate(unJar, z);
  EXPECT_EQ(l.result, 500 + EndDirOffset(z));
  EXPECT_EQ(l.correction, 500u);
  EXPECT_EQ(l.found, (THeaderTypeState{htLocal, htCentral, htEnding, htLocator, htEnding64}));
}

Bytes WithEnd26(uint64_t dirOffset, Bytes archiveWithoutEnd) {
  Bytes& b = archiveWithoutEnd;
  PutLe32(b, 0x06055B50);
  b.resize(b.size() + 12, 0);
  PutLe64(b, dirOffset);
  PutLe16(b, 0);
  return b;
}

TEST(LocateDirectory, TwentySixByteEndForm) {
  Bytes withEnd = Archive();
  const uint32_t dirStart = EndDirOffset(withEnd);
  Bytes noEnd =
      ZipBuilder().Add("a.txt", "alpha").Add("b/c.txt", "gamma", 8).EndRecord(false).Build();

  TUnJar unJar(nullptr);
  Located l = Locate(unJar, WithEnd26(dirStart, noEnd));
  EXPECT_EQ(l.result, dirStart);
  EXPECT_EQ(l.found, (THeaderTypeState{htLocal, htCentral, htEnding}));
  EXPECT_EQ(unJar.Directory().EndRecord26.DirectoryOffset(), dirStart);
  EXPECT_EQ(unJar.Directory().EndRecord.Signature(), 0u);

  // No retry for this form: nothing readable there ends the search with the end record noted.
  l = Locate(unJar, WithEnd26(uint64_t{1} << 40, noEnd));
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.found, THeaderTypeState{htEnding});

  // A readable place that holds no central header leads to the forward scan.
  l = Locate(unJar, WithEnd26(3, noEnd));
  EXPECT_EQ(l.result, 0);
  EXPECT_EQ(l.found, THeaderTypeState{htLocal});
}

// Junk of a given length, an end record whose directory lies nowhere, and local signatures at
// the given positions.
Bytes JunkWithLocalSignatures(size_t length, std::initializer_list<size_t> at) {
  Bytes b(length, 'x');
  for (size_t p : at) PutLe32(b.data() + p, kLocalHeaderSig);
  PutLe32(b, kEndRecordSig);
  b.resize(b.size() + 8, 0);
  PutLe32(b, 100);  // directory size: 100 bytes of junk before the end record
  PutLe32(b, 0);
  PutLe16(b, 0);
  return b;
}

TEST(LocateDirectory, ForwardScanTakesTheFirstLocalSignatureInFourWindows) {
  struct Case {
    const char* label;
    size_t length;
    std::initializer_list<size_t> at;
    int64_t result;
    THeaderTypeState found;
  };
  const THeaderTypeState endOnly{htEnding};
  const Case cases[] = {
      {"second window", 60000, {40000}, 40000, {htLocal}},
      // A signature across the first two windows is not seen.
      {"across a window boundary", 60000, {32766, 50000}, 50000, {htLocal}},
      {"fifth window is not read", 200000, {4 * 32768 + 10}, -1, endOnly},
      {"short file without a signature", 100, {}, -1, endOnly},
  };
  for (const Case& c : cases) {
    TUnJar unJar(nullptr);
    Located l = Locate(unJar, JunkWithLocalSignatures(c.length, c.at));
    EXPECT_EQ(l.result, c.result) << c.label;
    EXPECT_EQ(l.found, c.found) << c.label;
  }
}

TEST(LocateDirectory, NoEndRecordInTheWindow) {
  TUnJar unJar(nullptr);
  EXPECT_EQ(Locate(unJar, {}).result, 0);
  // A file no longer than the window is searched from its first byte: an empty archive, just
  // its end record, is found, and so is its directory (0 bytes long, at the record), before
  // whatever leads up to it.
  for (const Bytes& prefix : {Bytes{}, Bytes{'x'}, Bytes(100, 'x')}) {
    Located l = Locate(unJar, Concat(prefix, ZipBuilder().Build()));
    EXPECT_EQ(l.result, static_cast<int64_t>(prefix.size()));
    EXPECT_EQ(l.found, THeaderTypeState{htEnding});
  }
  // In a longer file the window's first byte still never starts a match.
  Bytes longer(32768 - 22, 'x');
  longer = Concat(Concat({'x'}, longer), ZipBuilder().Build());
  Put32(longer, longer.size() - 22, 0);
  Put32(longer, 1, kEndRecordSig);
  EXPECT_TRUE(Locate(unJar, longer).found.Empty());
}

TEST(LocateDirectory, HostileRecordsReadNothingOutsideTheFile) {
  Bytes z = Archive();
  Bytes cut(z.begin(), z.end() - 12);  // end record cut off by the end of the file
  Bytes hugeZip64 = ZipBuilder().Add("a", "x").Zip64Records(true).Build();
  Put64(hugeZip64, LocatorAt(hugeZip64) + 8, ~uint64_t{0});
  Bytes badLocal = Archive();
  Put32(badLocal, EndDirOffset(badLocal) + 42, 0xFFFFFFF0);  // local header beyond the file
  for (const Bytes& b : {cut, hugeZip64, badLocal}) {
    TUnJar unJar(nullptr);
    Located l = Locate(unJar, b);
    EXPECT_TRUE(l.found.Contains(htEnding) || l.found == THeaderTypeState{htLocal});
  }
  TUnJar unJar(nullptr);
  Located l = Locate(unJar, badLocal);
  EXPECT_EQ(l.found, (THeaderTypeState{htCentral, htEnding}));
}

TEST(LocateDirectory, ReadNotificationIsDetachedAndRestored) {
  TMemoryStream32 memory(Archive());
  CountingStream stream(memory);
  int notified = 0;
  stream.OnStreamRead = [&](TStream32&) { ++notified; };
  TUnJar unJar(nullptr);
  unJar.LocateDirectory(stream);
  EXPECT_EQ(notified, 0);
  EXPECT_GT(stream.reads, 0);
  char byte;
  stream.Seek(0, soFromBeginning);
  stream.Read(&byte, 1);
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace velmaret
