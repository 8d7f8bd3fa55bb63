/*
 * Checks the copying of stored entries, first through CopyStored with a recording host and then
 * through the component's own block operations. The CopyStored tests set up the host with
 * BeginEntry, run one copy between memory streams, and compare the output with the reads, writes,
 * progress and CRC that the host recorded. Failing writes come from LimitedStream32, which stops
 * accepting bytes at a chosen point with a chosen error. The component tests call WriteBlock,
 * ReadBlock and ReportProgress directly on a subclass of TZipCommon that collects the error
 * reports.
 */
#include "archive/decoders/stored_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "archive/component/zip_common.h"
#include "archive/error_codes.h"
#include "support/fake_decode_host.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::FakeDecodeHost;
using test::LimitedStream32;

// The i / 251 term keeps blocks from repeating. 7 * i alone has a period of 256, which divides
// 32768, so all full blocks would be equal and a swapped or doubled block would pass. With it,
// byte 0 is 0 and byte 32768 is 130.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Stored data is not compressed, so both sizes are the same number.
TEntryInfo StoredEntry(uint64_t size) {
  TEntryInfo entry;
  entry.CompressedSize = size;
  entry.UncompressedSize = size;
  return entry;
}

struct StoredCase {
  size_t size;
  std::vector<int64_t> blocks;  // the reads, in order
};

class StoredCopyTest : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredCopyTest, CopiesInBlocksOf32768WithCrcAndProgress) {
  const StoredCase& c = GetParam();
  Bytes data = Pattern(c.size);
  Bytes archive = data;
  // Four bytes past the entry's end show that the copy stops by the entry's size and not at the
  // end of the stream.
  archive.insert(archive.end(), {'N', 'E', 'X', 'T'});
  TMemoryStream32 in(archive);
  LimitedStream32 outFile;
  TStream32* out = &outFile;
  FakeDecodeHost host;
  host.BeginEntry(StoredEntry(c.size));

  EXPECT_EQ(CopyStored(host, in, out, StoredEntry(c.size), kCrc32), 0);

  EXPECT_EQ(outFile.Bytes(), data);
  std::vector<int64_t> reads;
  for (const auto& r : host.reads) {
    EXPECT_EQ(r.crcKind, kCrcNone);  // the CRC runs over the bytes as written
    reads.push_back(r.count);
  }
  EXPECT_EQ(reads, c.blocks);
  // Each block read leads to one write and one progress step, so an empty entry causes none of the
  // three.
  ASSERT_EQ(host.writes.size(), c.blocks.size());
  EXPECT_EQ(host.FinalCrc(), test::Crc32Of(data));
  EXPECT_EQ(in.Position(), static_cast<int64_t>(c.size));  // the next record is untouched
  EXPECT_EQ(host.counters.RunRemaining, 0);
  ASSERT_EQ(host.progress.size(), c.blocks.size());
  if (!c.blocks.empty()) {
    EXPECT_EQ(host.progress.back().byFile, 100);
    EXPECT_EQ(host.progress.back().byArchive, 100);
    EXPECT_EQ(host.progress.back().entryDone, static_cast<int64_t>(c.size));
  }
  EXPECT_TRUE(host.errors.empty());
}

// The sizes sit on both sides of the block limit. 100000 bytes make three full blocks, 98304
// bytes, and a last read of 1696.
INSTANTIATE_TEST_SUITE_P(Sizes, StoredCopyTest,
                         ::testing::Values(StoredCase{0, {}}, StoredCase{1, {1}},
                                           StoredCase{32768, {32768}},
                                           StoredCase{32769, {32768, 1}},
                                           StoredCase{100000, {32768, 32768, 32768, 1696}}));

TEST(StoredCopyFailureTest, ArchiveEndingInsideTheEntryReturnsTheMissingCount) {
  Bytes data = Pattern(40000);
  TMemoryStream32 in(data);
  LimitedStream32 outFile;
  TStream32* out = &outFile;
  FakeDecodeHost host;
  host.BeginEntry(StoredEntry(70000));

  // The result is the part of the entry that was not copied: 70000 announced less 40000 present
  // gives 30000. RunRemaining stops at the same figure because it falls by the bytes written.
  EXPECT_EQ(CopyStored(host, in, out, StoredEntry(70000), kCrc32), 30000);

  EXPECT_EQ(outFile.Bytes(), data);
  EXPECT_EQ(host.FinalCrc(), test::Crc32Of(data));  // of what was written: the check will fail
  EXPECT_EQ(host.counters.RunRemaining, 30000);
}

TEST(StoredCopyFailureTest, CancelInProgressStopsAfterTheBlockJustWritten) {
  Bytes data = Pattern(100000);
  TMemoryStream32 in(data);
  LimitedStream32 outFile;
  TStream32* out = &outFile;
  FakeDecodeHost host;
  host.BeginEntry(StoredEntry(data.size()));
  // Cancel is set from inside the first progress step, after that block has been written. The
  // block therefore stays in the output, and the other 67232 bytes are returned as not copied.
  host.onProgress = [](FakeDecodeHost& h) { h.cancel = true; };

  EXPECT_EQ(CopyStored(host, in, out, StoredEntry(data.size()), kCrc32), 100000 - 32768);
  EXPECT_EQ(outFile.Bytes().size(), 32768u);
  EXPECT_EQ(host.writes.size(), 1u);
}

TEST(StoredCopyFailureTest, LastEntryOfARunEndsAt100PercentOfTheRun) {
  Bytes data = Pattern(5000);
  TMemoryStream32 in(data);
  LimitedStream32 outFile;
  TStream32* out = &outFile;
  FakeDecodeHost host;
  // An earlier entry of 20000 bytes has been written already.
  host.BeginEntry(StoredEntry(data.size()), 25000, 5000);
  CopyStored(host, in, out, StoredEntry(data.size()), kCrc32);
  ASSERT_EQ(host.progress.size(), 1u);
  EXPECT_EQ(host.progress[0].runTotal, 25000);
  EXPECT_EQ(host.progress[0].byArchive, 100);
}

struct StoredFailedWriteCase {
  const char* name;
  int error;  // what the output gives after its first 40000 bytes
  bool raises;
  // A raise leaves the copy during the second block, after 2 reads. Without one, all 4 blocks of
  // the 100000 bytes are still read.
  size_t reads;
  std::vector<int32_t> codes;
};
void PrintTo(const StoredFailedWriteCase& c, std::ostream* os) { *os << c.name; }

class StoredCopyFailedWriteTest : public ::testing::TestWithParam<StoredFailedWriteCase> {};

// The second block of 32768 bytes is the one that fails: the CRC covers the first only.
TEST_P(StoredCopyFailedWriteTest, ReportsAndLeavesTheFailedBlockOutOfTheCrc) {
  const StoredFailedWriteCase& c = GetParam();
  Bytes data = Pattern(100000);
  TMemoryStream32 in(data);
  // The limit falls inside the second block: the first takes 32768 bytes, leaving room for 7232 of
  // the next 32768.
  LimitedStream32 outFile(40000, c.error);
  TStream32* out = &outFile;
  FakeDecodeHost host;
  host.BeginEntry(StoredEntry(data.size()));
  try {
    // The result follows the input consumed, not the output kept, so it is 0 even though writes
    // were cut short. Those losses show only in the reports and the CRC.
    EXPECT_EQ(CopyStored(host, in, out, StoredEntry(data.size()), kCrc32), 0);
    EXPECT_FALSE(c.raises) << "no E_RAISE";
  } catch (const E_RAISE& e) {
    EXPECT_TRUE(c.raises);
    EXPECT_EQ(e.Code, kDiskFull);
  }
  EXPECT_EQ(host.reads.size(), c.reads);
  EXPECT_EQ(host.ErrorCodes(), c.codes);
  // The 7232 bytes of the second block that did reach the output are not counted either: a block
  // enters the CRC whole or not at all.
  EXPECT_EQ(host.FinalCrc(), test::Crc32Of(Bytes(data.begin(), data.begin() + 32768)));
  EXPECT_EQ(host.extractedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StoredCopyFailedWriteTest,
    ::testing::Values(
        StoredFailedWriteCase{"FullDiskRaisesDiskFullOutOfTheCopy", ENOSPC, true, 2, {kDiskFull}},
        // The second block was cut short and every later one wrote nothing: one report each.
        StoredFailedWriteCase{"ShortWriteReportsEachBlockAndGoesOn", EIO, false, 4,
                              std::vector<int32_t>(3, kErrorWritingFile)}),
    [](const auto& info) { return std::string(info.param.name); });

// The component's own block operations.
class BlockIoComponent : public TZipCommon {
 public:
  // The count starts at 2 so that the two failures can be told apart: zeroing gives 0, lowering by
  // one gives 1. The handler captures this, so a copy of the object would still report into the
  // original.
  BlockIoComponent() : TZipCommon(nullptr) {
    archiveFile_ = "/data/a.zip";
    currentFile_ = "/out/a.txt";
    extractedCount_ = 2;
    OnError = [this](TZipCommon*, const std::string& f, const std::string& e, const std::string& v,
                     int32_t c) {
      reports.push_back({f, e, v, std::to_string(c)});
    };
  }
  std::vector<std::vector<std::string>> reports;
};

TEST(ComponentBlockIoTest, CrcRegisterIsNeverInverted) {
  BlockIoComponent unit;
  LimitedStream32 outFile;
  TStream32* out = &outFile;
  const std::string text = "123456789";
  auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // Two writes of 4 and 5 bytes must chain to the CRC of the whole text, 0xCBF43926, the usual
  // CRC-32 check value for "123456789". The register holds the value before the final inversion,
  // hence the XOR in each comparison.
  EXPECT_EQ(unit.WriteBlock(out, bytes, false, kCrc32, 4, true), 4);
  EXPECT_EQ(unit.WriteBlock(out, bytes + 4, false, kCrc32, 5, true), 5);
  EXPECT_EQ(unit.Counters().RunningCrc32 ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(unit.WriteBlock(out, bytes, false, kCrc32, 9, false), 9);  // no update asked
  EXPECT_EQ(unit.Counters().RunningCrc32 ^ 0xFFFFFFFFu, 0xCBF43926u);

  unit.Counters().RunningCrc32 = 0xFFFFFFFF;
  TMemoryStream32 in(test::ToBytes(text));
  uint8_t buffer[16];
  // A read of 0 bytes must leave the stream where it is. The next read takes "1234" without
  // touching the register, and the last asks for 16 bytes but gets the 5 that remain, so the CRC
  // covers "56789" alone.
  EXPECT_EQ(unit.ReadBlock(in, buffer, false, kCrc32, 0), 0);
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(unit.ReadBlock(in, buffer, false, kCrcNone, 4), 4);
  EXPECT_EQ(unit.Counters().RunningCrc32, 0xFFFFFFFFu);
  EXPECT_EQ(unit.ReadBlock(in, buffer, false, kCrc32, 16), 5);
  EXPECT_EQ(unit.Counters().RunningCrc32 ^ 0xFFFFFFFFu, test::Crc32Of(test::ToBytes("56789")));
}

TEST(ComponentBlockIoTest, FullDiskAfterCancelOnlyReports) {
  BlockIoComponent unit;
  unit.SetCancel(true);
  LimitedStream32 outFile(0, ENOSPC);
  TStream32* out = &outFile;
  const uint8_t bytes[8] = {};
  // With cancel already set, a full disk returns 0 and makes two reports, where the same error
  // without cancel raises after one.
  EXPECT_EQ(unit.WriteBlock(out, bytes, false, kCrc32, 8, true), 0);
  ASSERT_EQ(unit.reports.size(), 2u);
  EXPECT_EQ(unit.reports[1][3], "25443");
}

struct FailedWriteCase {
  const char* name;
  int error;                        // what the output gives after its first 3 bytes
  bool raises;                      // E_RAISE leaves WriteBlock
  int32_t extractedCount;           // from 2
  std::vector<std::string> report;  // FileName, ExtendedMsg, VolumeID, ECode
};
void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

class ComponentFailedWriteTest : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(ComponentFailedWriteTest, ReportsOnceSetsTheCountAndLeavesTheCrc) {
  const FailedWriteCase& c = GetParam();
  BlockIoComponent unit;
  LimitedStream32 outFile(3, c.error);
  TStream32* out = &outFile;
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Of the 8 bytes the output takes 3. The short write returns that 3, while a full disk leaves by
  // exception and gives no count.
  if (c.raises)
    EXPECT_THROW(unit.WriteBlock(out, bytes, false, kCrc32, 8, true), E_RAISE);
  else
    EXPECT_EQ(unit.WriteBlock(out, bytes, false, kCrc32, 8, true), 3);
  EXPECT_EQ(unit.ExtractedCount(), c.extractedCount);
  ASSERT_EQ(unit.reports.size(), 1u);
  EXPECT_EQ(unit.reports[0], c.report);
  // The register still has its starting value, so the 3 bytes that were accepted did not enter it.
  EXPECT_EQ(unit.Counters().RunningCrc32, 0xFFFFFFFFu);
}

// The two reports fill their fields differently. The full disk puts the archive first and the
// output file second; the short write puts the output file first and the archive third.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ComponentFailedWriteTest,
    ::testing::Values(FailedWriteCase{"FullDiskZeroesTheCountAndRaisesDiskFull",
                                      ENOSPC,
                                      true,
                                      0,
                                      {"/data/a.zip", "/out/a.txt", "0", "25160"}},
                      FailedWriteCase{"ShortWriteLowersTheCountWithoutRaising",
                                      EIO,
                                      false,
                                      1,
                                      {"/out/a.txt", "", "/data/a.zip", "25136"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentBlockIoTest, ReportProgressKeepsBothFiguresAndSwallowsHandlerErrors) {
  BlockIoComponent unit;
  std::vector<int> seen;
  unit.OnProgress = [&](TZipCommon*, uint8_t byFile, uint8_t byArchive) {
    seen.push_back(byFile);
    seen.push_back(byArchive);
    throw std::runtime_error("handler");
  };
  unit.Counters().RunRemaining = 750;
  // By file, 50 of 200 bytes is 25 percent. By archive, 1000 less the 750 remaining is 250 of
  // 1000, also 25. The handler throws after recording them, and both figures must still be kept.
  EXPECT_NO_THROW(unit.ReportProgress(1000, 200, 50));
  EXPECT_EQ(seen, (std::vector<int>{25, 25}));
  EXPECT_EQ(unit.LastByFile(), 25);
  EXPECT_EQ(unit.LastByArchive(), 25);
}

}  // namespace
}  // namespace velmaret
