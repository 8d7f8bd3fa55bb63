#include "archive/decoders/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "archive/component_types.h"
#include "archive/decoders/decompress_stream.h"
#include "archive/error_codes.h"
#include "support/fake_decode_host.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::FakeDecodeHost;
using test::LimitedStream32;

// Text-like content that deflates to a fraction of its size but not to nothing.
Bytes Text(size_t size) {
  Bytes bytes;
  bytes.reserve(size);
  uint32_t seed = 12345;
  while (bytes.size() < size) {
    seed = seed * 1103515245 + 12345;
    std::string word = "w" + std::to_string((seed >> 16) % 5000) + ((seed & 0x100) ? "\n" : " ");
    bytes.insert(bytes.end(), word.begin(), word.end());
  }
  bytes.resize(size);
  return bytes;
}

const Bytes kPrefix = test::ToBytes("PK-local-header");
const Bytes kNext = test::ToBytes("PK\x03\x04 next record");

// An archive stream holding a prefix, the deflate data and the next record, positioned at the
// deflate data.
struct Archive {
  explicit Archive(const Bytes& deflated) {
    Bytes bytes = kPrefix;
    bytes.insert(bytes.end(), deflated.begin(), deflated.end());
    bytes.insert(bytes.end(), kNext.begin(), kNext.end());
    stream = TMemoryStream32(bytes);
    stream.SetPosition(static_cast<int64_t>(kPrefix.size()));
    dataEnd = static_cast<int64_t>(kPrefix.size() + deflated.size());
  }
  TMemoryStream32 stream;
  int64_t dataEnd;
};

TEntryInfo DeflatedEntry(uint64_t compressed, uint64_t uncompressed) {
  TEntryInfo entry;
  entry.Method = 8;
  entry.CompressedSize = compressed;
  entry.UncompressedSize = uncompressed;
  return entry;
}

struct InflateRun {
  FakeDecodeHost host;
  LimitedStream32 outFile;
  TStream32* out = &outFile;

  void Inflate(Archive& archive, const TEntryInfo& entry) {
    host.BeginEntry(entry);
    InflateEntry(host, archive.stream, out, entry, -15, false);
  }
  std::vector<int64_t> Writes() const {
    std::vector<int64_t> sizes;
    for (const auto& w : host.writes) sizes.push_back(w.count);
    return sizes;
  }
};

TEST(InflateEntryTest, EmptyEntryReadsAndWritesNothing) {
  Archive archive(test::DeflateRaw({}));
  InflateRun run;
  run.Inflate(archive, DeflatedEntry(2, 0));
  EXPECT_TRUE(run.host.writes.empty());
  EXPECT_TRUE(run.host.progress.empty());
  EXPECT_EQ(archive.stream.Position(), static_cast<int64_t>(kPrefix.size()));
}

TEST(InflateEntryTest, StreamEndingAtTheSizeWritesChunksAndLeavesTheArchiveAfterTheData) {
  Bytes data = Text(3 * kInflateChunk + 1696);
  Bytes deflated = test::DeflateRaw(data);
  Archive archive(deflated);
  InflateRun run;
  run.Inflate(archive, DeflatedEntry(deflated.size(), data.size()));

  EXPECT_EQ(run.outFile.Bytes(), data);
  EXPECT_EQ(run.Writes(),
            (std::vector<int64_t>{kInflateChunk, kInflateChunk, kInflateChunk, 1696}));
  EXPECT_EQ(run.host.FinalCrc(), test::Crc32Of(data));
  EXPECT_EQ(archive.stream.Position(), archive.dataEnd);
  EXPECT_EQ(run.host.counters.UncompressedLeft, 0);
  EXPECT_EQ(run.host.counters.RunRemaining, 0);
  EXPECT_EQ(run.host.progress.back().byArchive, 100);
  // Once before each 32 KiB step, as between chunks of that size.
  EXPECT_EQ(run.host.processMessagesCalls, 25);
  EXPECT_TRUE(run.host.errors.empty());
}

TEST(InflateEntryTest, StreamEndingBeforeTheSizeChargesTheRestOnce) {
  Bytes data = Text(kInflateChunk + 17232);
  Bytes deflated = test::DeflateRaw(data);
  Archive archive(deflated);
  InflateRun run;
  run.Inflate(archive, DeflatedEntry(deflated.size(), 2 * kInflateChunk + 100));

  EXPECT_EQ(run.outFile.Bytes(), data);
  EXPECT_EQ(run.Writes(), (std::vector<int64_t>{kInflateChunk, 17232}));
  EXPECT_EQ(run.host.counters.UncompressedLeft, 0);
  EXPECT_EQ(run.host.counters.RunRemaining, 0);
  EXPECT_EQ(run.host.counters.CompressedLeft, 0);
  EXPECT_EQ(run.host.progress.size(), 10u);  // 9 steps of the data, 1 for the rest
  EXPECT_EQ(run.host.progress.back().byFile, 100);
  EXPECT_EQ(archive.stream.Position(), archive.dataEnd);
}

// The progress calls of a decode in 32 KiB chunks, as (entry bytes done, run bytes still to
// come) after each: `decoded` bytes come out of an entry declaring `declared`, then the stream
// ends, or answers a failure when `damaged`; the rest of the entry is charged in one last call.
std::vector<std::pair<int64_t, int64_t>> StepsOf32KiBChunks(int64_t declared, int64_t decoded,
                                                            bool damaged, int64_t runRemaining) {
  std::vector<std::pair<int64_t, int64_t>> steps;
  int64_t left = declared;
  int64_t done = 0;
  while (left > 0) {
    const int64_t want = std::min<int64_t>(left, 32768);
    const int64_t got = std::min(want, decoded - done);
    if (got <= 0 || (damaged && got < want)) {
      runRemaining -= left;
      steps.push_back({declared, runRemaining});
      break;
    }
    done += got;
    left -= got;
    runRemaining -= got;
    steps.push_back({done, runRemaining});
  }
  return steps;
}

TEST(InflateEntryTest, ProgressGoesIn32KiBStepsWhateverTheChunks) {
  // A 100 KiB entry after 38 KiB of the run were done: four steps.
  {
    Bytes data = Text(100 * 1024);
    Bytes deflated = test::DeflateRaw(data);
    Archive archive(deflated);
    InflateRun run;
    run.host.BeginEntry(DeflatedEntry(deflated.size(), data.size()), 138 * 1024, 100 * 1024);
    InflateEntry(run.host, archive.stream, run.out, DeflatedEntry(deflated.size(), data.size()),
                 -15, false);
    std::vector<std::pair<int, int>> figures;
    for (const auto& p : run.host.progress) figures.push_back({p.byFile, p.byArchive});
    EXPECT_EQ(figures,
              (std::vector<std::pair<int, int>>{{32, 51}, {64, 74}, {96, 97}, {100, 100}}));
    EXPECT_EQ(run.host.processMessagesCalls, 4);
  }
  struct Case {
    std::string what;
    size_t size;       // bytes of data
    int64_t declared;  // the entry's declared size
    bool damaged;
    int cancelAt;  // the progress call that sets Cancel, 0 none
  } cases[] = {
      {"several chunks", 3 * kInflateChunk + 70000, 3 * kInflateChunk + 70000, false, 0},
      {"stream ending early", kInflateChunk + 50000, 2 * kInflateChunk + 100, false, 0},
      {"stream ending at a step", 2 * 32768, 3 * 32768, false, 0},
      {"damaged data", 3 * kInflateChunk, 3 * kInflateChunk, true, 0},
      {"cancel in a chunk", 2 * kInflateChunk, 2 * kInflateChunk, false, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes data = Text(c.size);
    Bytes deflated = test::DeflateRaw(data);
    if (c.damaged)
      for (size_t i = deflated.size() / 2; i < deflated.size() / 2 + 40; ++i) deflated[i] = 0xFF;
    Archive archive(deflated);
    InflateRun run;
    int calls = 0;
    run.host.onProgress = [&](FakeDecodeHost& h) {
      if (++calls == c.cancelAt) h.cancel = true;
    };
    run.Inflate(archive, DeflatedEntry(deflated.size(), c.declared));
    auto want = StepsOf32KiBChunks(c.declared, static_cast<int64_t>(run.outFile.Bytes().size()),
                                   c.damaged, c.declared);
    if (c.cancelAt) want.resize(c.cancelAt);
    ASSERT_EQ(run.host.progress.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(run.host.progress[i].entryDone, want[i].first) << i;
      EXPECT_EQ(run.host.progress[i].byArchive, Percent(c.declared - want[i].second, c.declared))
          << i;
    }
    EXPECT_EQ(run.host.counters.RunRemaining, want.back().second);
  }
}

TEST(InflateEntryTest, StreamGoingOnAfterTheSizeStopsAtTheSize) {
  Bytes data = Text(kInflateChunk + 50000);
  Bytes deflated = test::DeflateRaw(data);
  Archive archive(deflated);
  InflateRun run;
  run.Inflate(archive, DeflatedEntry(deflated.size(), kInflateChunk + 40000));
  EXPECT_EQ(run.outFile.Bytes(), Bytes(data.begin(), data.begin() + kInflateChunk + 40000));
  EXPECT_EQ(run.host.counters.UncompressedLeft, 0);
}

TEST(InflateEntryTest, StreamNeedingMoreThanTheCompressedSizeEndsTheEntry) {
  // Incompressible data: a chunk of output takes more than one read of input.
  Bytes data(2 * kInflateChunk);
  uint32_t seed = 1;
  for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  Bytes deflated = test::DeflateRaw(data);
  const size_t cut = 40000;  // more than one piece of input, less than a chunk of output
  Archive archive(deflated);
  InflateRun run;
  run.Inflate(archive, DeflatedEntry(cut, data.size()));

  // Every byte decoded before the input ran out is written; no byte beyond the cut is used.
  const Bytes& written = run.outFile.Bytes();
  ASSERT_GT(written.size(), cut - 64);
  ASSERT_LT(written.size(), data.size());
  EXPECT_EQ(written, Bytes(data.begin(), data.begin() + written.size()));
  EXPECT_NE(run.host.FinalCrc(), test::Crc32Of(data));
  EXPECT_EQ(archive.stream.Position(), static_cast<int64_t>(kPrefix.size() + cut));
  EXPECT_EQ(run.host.counters.UncompressedLeft, 0);
  EXPECT_EQ(run.host.counters.RunRemaining, 0);
  EXPECT_TRUE(run.host.errors.empty());  // the CRC check reports the damage
}

TEST(InflateEntryTest, DamagedDataEndsTheEntryQuietly) {
  Bytes data = Text(100000);
  Bytes deflated = test::DeflateRaw(data);
  for (size_t i = 100; i < 140; ++i) deflated[i] = 0xFF;
  Archive archive(deflated);
  InflateRun run;
  run.Inflate(archive, DeflatedEntry(deflated.size(), data.size()));
  EXPECT_NE(run.host.FinalCrc(), test::Crc32Of(data));
  EXPECT_EQ(run.host.counters.RunRemaining, 0);
  EXPECT_TRUE(run.host.errors.empty());
}

// Other code may move the archive stream between chunks, also after the last one: decoding
// resumes where the last read ended, and the entry leaves the stream after the deflate data.
TEST(InflateEntryTest, ArchiveStreamMovedBetweenChunksIsPutBack) {
  Bytes data = Text(3 * kInflateChunk);
  Bytes deflated = test::DeflateRaw(data);
  for (auto hook : {&FakeDecodeHost::onProcessMessages, &FakeDecodeHost::onProgress}) {
    Archive archive(deflated);
    InflateRun run;
    run.host.*hook = [&](FakeDecodeHost&) { archive.stream.SetPosition(3); };
    run.Inflate(archive, DeflatedEntry(deflated.size(), data.size()));
    EXPECT_EQ(run.outFile.Bytes(), data);
    EXPECT_EQ(archive.stream.Position(), archive.dataEnd);
  }
}

struct FailingOutputCase {
  const char* name;
  size_t size;
  int64_t capacity;  // the bytes the output takes
  int error;
  std::vector<int32_t> codes;
  size_t writes;
  size_t progress;  // progress calls
};
void PrintTo(const FailingOutputCase& c, std::ostream* os) { *os << c.name; }

class InflateFailingOutputTest : public ::testing::TestWithParam<FailingOutputCase> {};

TEST_P(InflateFailingOutputTest, ReportsTheFailingWritesAndChargesTheWholeEntry) {
  const FailingOutputCase& c = GetParam();
  Bytes data = Text(c.size);
  Bytes deflated = test::DeflateRaw(data);
  Archive archive(deflated);
  InflateRun run;
  run.outFile.capacity = c.capacity;
  run.outFile.error = c.error;
  EXPECT_NO_THROW(run.Inflate(archive, DeflatedEntry(deflated.size(), data.size())));

  EXPECT_EQ(run.host.ErrorCodes(), c.codes);
  EXPECT_EQ(run.host.writes.size(), c.writes);
  EXPECT_EQ(run.outFile.Bytes(), Bytes(data.begin(), data.begin() + c.capacity));
  EXPECT_EQ(run.host.extractedCount, 0);
  EXPECT_EQ(run.host.counters.RunRemaining, 0);
  EXPECT_EQ(run.host.counters.UncompressedLeft, 0);
  // A full disk ends the decoding with the rest charged and reported; chunks that wrote nothing
  // report no progress.
  EXPECT_EQ(run.host.progress.size(), c.progress);
  if (!run.host.progress.empty()) {
    EXPECT_EQ(run.host.progress.back().byFile, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, InflateFailingOutputTest,
    ::testing::Values(
        // Chunk 2 fills the disk and decoding ends there: the 8 steps of chunk 1, then the rest.
        FailingOutputCase{"FullDisk", 4 * kInflateChunk, kInflateChunk + 1000, ENOSPC,
                          std::vector<int32_t>{kDiskFull}, 2, 9},
        // Each chunk: the short write's report, then the raise of a write that wrote nothing.
        FailingOutputCase{"ShortWrites", 2 * kInflateChunk + 100, 0, EIO,
                          std::vector<int32_t>(6, kErrorWritingFile), 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InflateEntryTest, CancelStopsBeforeTheNextChunk) {
  Bytes data = Text(3 * kInflateChunk);
  Bytes deflated = test::DeflateRaw(data);
  Archive archive(deflated);
  InflateRun run;
  run.host.onProgress = [](FakeDecodeHost& h) { h.cancel = true; };
  run.Inflate(archive, DeflatedEntry(deflated.size(), data.size()));
  EXPECT_EQ(run.host.writes.size(), 1u);
  EXPECT_LT(archive.stream.Position(), archive.dataEnd);
}

TEST(DecompressStreamTest, GivesBackUnconsumedInputWhenFreed) {
  Bytes data = Text(1000);
  Bytes deflated = test::DeflateRaw(data);
  Archive archive(deflated);
  Bytes out(2000);
  {
    TDecompressStream stream(archive.stream, 0, -15);
    // A read of 32768 takes the next record as well.
    EXPECT_EQ(stream.ReadChunk(out.data(), 32768, 2000), 1000);
    EXPECT_TRUE(stream.EndReached());
    EXPECT_EQ(stream.TotalIn(), deflated.size());
    EXPECT_EQ(stream.ReadChunk(out.data(), 32768, 2000), 0);
  }
  EXPECT_EQ(archive.stream.Position(), archive.dataEnd);
}

TEST(DecompressStreamTest, AnswersTheInflaterStatus) {
  TMemoryStream32 empty;
  uint8_t out[16];
  TDecompressStream noInput(empty, 0, -15);
  EXPECT_EQ(noInput.ReadChunk(out, 32768, 16), Z_BUF_ERROR);
  EXPECT_EQ(noInput.ReadChunk(out, 0, 16), Z_BUF_ERROR);

  TMemoryStream32 junk(Bytes(64, 0xFF));
  TDecompressStream damaged(junk, 0, -15);
  EXPECT_EQ(damaged.ReadChunk(out, 32768, 16), Z_DATA_ERROR);
  EXPECT_EQ(damaged.ReadChunk(out, 32768, 16), Z_DATA_ERROR);

  TDecompressStream badWindow(junk, 0, -99);
  EXPECT_EQ(badWindow.ReadChunk(out, 32768, 16), Z_STREAM_ERROR);
}

}  // namespace
}  // namespace velmaret
