#include "archive/decoders/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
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

// The chunk loop as it would run with output chunks of 32 KiB: the measure of what the decoder
// reports and how it moves the counters, whatever size it decodes in. Every chunk is written; a
// full disk, the end of the stream or a failure charges the rest of the entry at once.
void InflateIn32KiBChunks(FakeDecodeHost& host, TStream32& archive, TStream32*& out,
                          const TEntryInfo& entry) {
  TDecodeCounters& counters = host.Counters();
  const auto compressedSize = static_cast<int64_t>(entry.CompressedSize);
  const auto size = static_cast<int64_t>(entry.UncompressedSize);
  TDecompressStream stream(archive, 0, -15);
  stream.SetInputLimit(compressedSize);
  Bytes buffer(32768);
  auto report = [&] {
    host.ReportProgress(counters.TotalUncompressed, size, size - counters.UncompressedLeft);
  };
  for (int64_t left = size; left > 0 && !host.Cancel();) {
    host.ProcessMessages();
    const int64_t inSize = std::clamp<int64_t>(compressedSize - stream.BytesRead(), 0,
                                               TDecompressStream::kInputBufferSize);
    const int64_t got = stream.ReadChunk(buffer.data(), inSize, std::min<int64_t>(left, 32768));
    const int64_t produced = got > 0 ? got : std::min(stream.LastChunkProduced(), left);
    int64_t written = 0;
    bool full = false;
    if (produced > 0) {
      try {
        written = host.WriteBlock(out, buffer.data(), false, kCrc32, produced, true);
        if (written == 0) host.RaiseDecodeError(kErrorWritingFile);
      } catch (const E_RAISE& e) {
        full = e.Code == kDiskFull;
      }
    }
    if (full || got <= 0) {
      counters.RunRemaining -= left;
      counters.UncompressedLeft -= left;
      counters.CompressedLeft = 0;
      report();
      return;
    }
    counters.RunRemaining -= got;
    counters.UncompressedLeft -= got;
    if (written > 0) report();
    left -= got;
  }
}

// What a decode shows the component, in order: each pass of the message loop, and each progress
// call with its figures and the run's bytes still to come.
struct ProgressTrace {
  std::vector<std::string> events;
  int64_t runRemaining = 0;
  bool operator==(const ProgressTrace&) const = default;
};
void PrintTo(const ProgressTrace& t, std::ostream* os) {
  for (const std::string& e : t.events) *os << "\n  " << e;
  *os << "\n  RunRemaining " << t.runRemaining;
}

// Decodes the entry (declared as `declared` bytes after `runBefore` bytes of the run) with the
// decoder given, into an output taking `capacity` bytes; the progress call numbered `cancelAt`
// (from 1; 0 none) sets Cancel.
template <typename Decoder>
ProgressTrace TraceOf(Decoder decode, const Bytes& deflated, int64_t declared, int64_t runBefore,
                      int64_t capacity, int cancelAt) {
  Archive archive(deflated);
  FakeDecodeHost host;
  LimitedStream32 outFile(capacity);
  TStream32* out = &outFile;
  const TEntryInfo entry = DeflatedEntry(deflated.size(), declared);
  host.BeginEntry(entry, runBefore + declared, declared);
  ProgressTrace trace;
  host.onProcessMessages = [&](FakeDecodeHost&) { trace.events.push_back("messages"); };
  host.onProgress = [&](FakeDecodeHost& h) {
    const FakeDecodeHost::ProgressCall& p = h.progress.back();
    trace.events.push_back("progress " + std::to_string(p.entryDone) + " " +
                           std::to_string(p.byFile) + "/" + std::to_string(p.byArchive) +
                           ", run left " + std::to_string(h.counters.RunRemaining));
    if (static_cast<int>(h.progress.size()) == cancelAt) h.cancel = true;
  };
  decode(host, archive.stream, out, entry);
  trace.runRemaining = host.counters.RunRemaining;
  return trace;
}

TEST(InflateEntryTest, ProgressGoesIn32KiBStepsWhateverTheChunks) {
  const auto inflate = [](FakeDecodeHost& host, TStream32& archive, TStream32*& out,
                          const TEntryInfo& entry) {
    InflateEntry(host, archive, out, entry, -15, false);
  };
  // A 100 KiB entry after 38 KiB of the run were done: four steps.
  {
    const Bytes deflated = test::DeflateRaw(Text(100 * 1024));
    const ProgressTrace trace = TraceOf(inflate, deflated, 100 * 1024, 38 * 1024, -1, 0);
    std::vector<std::string> progress;
    for (const std::string& e : trace.events)
      if (e.starts_with("progress")) progress.push_back(e.substr(0, e.find(',')));
    EXPECT_EQ(progress,
              (std::vector<std::string>{"progress 32768 32/51", "progress 65536 64/74",
                                        "progress 98304 96/97", "progress 102400 100/100"}));
    EXPECT_EQ(trace, TraceOf(InflateIn32KiBChunks, deflated, 100 * 1024, 38 * 1024, -1, 0));
  }
  struct Case {
    std::string what;
    size_t size;       // bytes of data
    int64_t declared;  // the entry's declared size
    bool damaged;
    int64_t capacity;  // bytes the output takes, -1 all
    int cancelAt;      // the progress call that sets Cancel: 0 none, -1 the last but one
  } cases[] = {
      {"several chunks", 3 * kInflateChunk + 70000, 3 * kInflateChunk + 70000, false, -1, 0},
      {"stream ending early", kInflateChunk + 50000, 2 * kInflateChunk + 100, false, -1, 0},
      {"stream ending at a step", 2 * 32768, 3 * 32768, false, -1, 0},
      {"damaged data", 3 * kInflateChunk, 3 * kInflateChunk, true, -1, 0},
      {"damaged data, cancel at the last whole step", 3 * kInflateChunk, 3 * kInflateChunk, true,
       -1, -1},
      {"full disk inside a chunk", 2 * kInflateChunk, 2 * kInflateChunk, false, 3 * 32768 + 5000,
       0},
      {"full disk, cancel at the last step written", 2 * kInflateChunk, 2 * kInflateChunk, false,
       3 * 32768 + 5000, -1},
      {"cancel in a chunk", 2 * kInflateChunk, 2 * kInflateChunk, false, -1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes deflated = test::DeflateRaw(Text(c.size));
    if (c.damaged)
      for (size_t i = deflated.size() / 2; i < deflated.size() / 2 + 40; ++i) deflated[i] = 0xFF;
    int cancelAt = c.cancelAt;
    if (cancelAt < 0) {
      const ProgressTrace whole =
          TraceOf(InflateIn32KiBChunks, deflated, c.declared, 1000, c.capacity, 0);
      cancelAt = static_cast<int>(std::count_if(
                     whole.events.begin(), whole.events.end(),
                     [](const std::string& e) { return e.starts_with("progress"); })) -
                 1;
    }
    EXPECT_EQ(TraceOf(inflate, deflated, c.declared, 1000, c.capacity, cancelAt),
              TraceOf(InflateIn32KiBChunks, deflated, c.declared, 1000, c.capacity, cancelAt));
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

// A stored deflate block of data (the last block when final), followed by after.
Bytes StoredBlock(const Bytes& data, bool final, const Bytes& after = {}) {
  Bytes block = {static_cast<uint8_t>(final ? 1 : 0)};
  test::PutLe16(block, static_cast<uint16_t>(data.size()));
  test::PutLe16(block, static_cast<uint16_t>(~data.size()));
  block.insert(block.end(), data.begin(), data.end());
  block.insert(block.end(), after.begin(), after.end());
  return block;
}

TEST(InflateEntryTest, AStreamEndingInAnErrorIsDamagedWhateverItDecodedBefore) {
  const Bytes step = Text(32768);
  const Bytes invalidBlock = {0x07};  // the last block, of type 3
  struct Case {
    std::string what;
    Bytes deflated;
    uint64_t size;
    bool damaged;
    size_t progress;  // reports for the entry
  } cases[] = {
      {"a whole stream", StoredBlock(step, true), 32768, false, 1},
      {"block type 3 right after the declared bytes", StoredBlock(step, false, invalidBlock), 32768,
       true, 1},
      {"no end after the declared bytes", StoredBlock(step, false), 32768, true, 1},
      {"block type 3 after the first of two steps", StoredBlock(step, false, invalidBlock), 65536,
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive archive(c.deflated);
    InflateRun run;
    run.Inflate(archive, DeflatedEntry(c.deflated.size(), c.size));
    EXPECT_EQ(run.host.counters.Damaged, c.damaged);
    EXPECT_EQ(run.host.progress.size(), c.progress);
    EXPECT_EQ(run.host.counters.RunRemaining, 0);
    // What came before the damage is written, and its CRC is that of the declared bytes.
    if (c.size == step.size()) {
      EXPECT_EQ(run.host.FinalCrc(), test::Crc32Of(step));
    }
    EXPECT_TRUE(run.host.errors.empty());
  }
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
