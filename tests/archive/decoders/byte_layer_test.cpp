#include "archive/decoders/byte_layer.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "archive/decoders/byte_coded_run.h"
#include "archive/decoders/stream_builder.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::FakeDecodeHost;

// A layer over given compressed bytes, with the counters DecodeEntry would set.
struct LayerFixture {
  explicit LayerFixture(Bytes data, uint64_t size = 0) : archive(data) {
    entry.CompressedSize = data.size();
    entry.UncompressedSize = size;
    host.BeginEntry(entry);
  }
  std::vector<int64_t> ReadCounts() const {
    std::vector<int64_t> counts;
    for (const auto& r : host.reads) counts.push_back(r.count);
    return counts;
  }
  std::vector<int64_t> WriteCounts() const {
    std::vector<int64_t> counts;
    for (const auto& w : host.writes) counts.push_back(w.count);
    return counts;
  }
  FakeDecodeHost host;
  TEntryInfo entry;
  TMemoryStream32 archive;
  test::LimitedStream32 sink;
  TStream32* out = &sink;
};

TEST(ByteLayerTest, BitsComeLowestFirstAndTheNextByteIsFetchedAtOnce) {
  LayerFixture f({0xA5, 0x3C});
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  EXPECT_EQ(layer.ReadBits(3), 0x5);
  EXPECT_EQ(layer.ReadBits(5), 0x14);  // the rest of 0xA5: the second byte is fetched now
  layer.FlushOutput();                 // nothing to write: no host call, counters unsynced
  EXPECT_EQ(layer.ReadBits(4), 0xC);
  EXPECT_EQ(layer.ReadBits(4), 0x3);  // the last bits: value, although the fetch after them fails
  EXPECT_EQ(layer.ReadBits(1), -1);
  EXPECT_EQ(layer.ReadBits(1), -1);
}

TEST(ByteLayerTest, ReadAcrossBytesAndShortReadAtTheEnd) {
  LayerFixture f({0xFF, 0x03, 0x80});
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  EXPECT_EQ(layer.ReadBits(9), 0x1FF);
  EXPECT_EQ(layer.ReadBits(13), 1);  // bits 9..21
  EXPECT_EQ(layer.ReadBits(3), -1);  // only 2 bits left
  EXPECT_EQ(layer.ReadBits(1), -1);  // they were used up by the failed read
}

TEST(ByteLayerTest, CompressedLeftReachesZeroWhenTheLastByteIsFetched) {
  LayerFixture f({0x01, 0x02});
  {
    TByteLayer layer(f.host, f.archive, f.out, f.entry);
    EXPECT_EQ(layer.ReadBits(4), 1);
    EXPECT_EQ(layer.ReadBits(4), 0);  // uses up the first byte: the second is fetched
  }
  EXPECT_EQ(f.host.counters.CompressedLeft, 0);
}

TEST(ByteLayerTest, WideReadsSaturateOnlyWhenTheValueDoesNotFit) {
  test::TBitWriter w;
  w.Bits(0x1234, 16).Bits(0, 24);        // 40 bits, high bits clear
  w.Bits(0, 16).Bits(0, 16).Bits(1, 8);  // 40 bits, bit 32 set
  LayerFixture f(w.Bytes());
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  EXPECT_EQ(layer.ReadBits(40), 0x1234);
  EXPECT_EQ(layer.ReadBits(40), 0x7FFFFFFF);
}

TEST(ByteLayerTest, InputIsRefilledInBlocksOfAtMost32768) {
  Bytes data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  LayerFixture f(data);
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(layer.ReadByte(), data[i]) << i;
  EXPECT_EQ(layer.ReadByte(), -1);
  EXPECT_EQ(f.ReadCounts(), (std::vector<int64_t>{32768, 32768, 4464}));
}

TEST(ByteLayerTest, ArchiveEndingEarlyGivesMinusOne) {
  LayerFixture f({0x42});
  f.host.counters.CompressedLeft = 10;  // the header promises more than the file has
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  EXPECT_EQ(layer.ReadByte(), 0x42);
  EXPECT_EQ(layer.ReadByte(), -1);
}

TEST(ByteLayerTest, OutputIsWrittenWhenFullAndCountersFollowEachWrite) {
  LayerFixture f({}, 40000);
  {
    TByteLayer layer(f.host, f.archive, f.out, f.entry);
    for (int i = 0; i < 40000; ++i) layer.PutByte(static_cast<uint8_t>(i));
    EXPECT_EQ(f.WriteCounts(), (std::vector<int64_t>{32768}));
    layer.FlushOutput();
    EXPECT_EQ(layer.OutputCount(), 40000u);
  }
  EXPECT_EQ(f.WriteCounts(), (std::vector<int64_t>{32768, 7232}));
  ASSERT_EQ(f.host.progress.size(), 2u);
  EXPECT_EQ(f.host.progress[0].entryDone, 32768);
  EXPECT_EQ(f.host.progress[0].byArchive, 82);  // RunRemaining is down by 32768 of 40000
  EXPECT_EQ(f.host.progress[1].entryDone, 40000);
  EXPECT_EQ(f.host.progress[1].entrySize, 40000);
  EXPECT_EQ(f.host.counters.RunRemaining, 0);
  EXPECT_EQ(f.host.counters.UncompressedLeft, 0);
  EXPECT_EQ(f.sink.Bytes().size(), 40000u);
}

TEST(ByteLayerTest, AWriteOfNothingRaisesAndKeepsTheBufferForAnotherTry) {
  LayerFixture f({}, 3);
  f.sink.capacity = 0;  // nothing fits: a short write of 0 bytes, not a full disk
  f.sink.error = EIO;
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  layer.PutByte('a');
  layer.PutByte('b');
  try {
    layer.FlushOutput();
    FAIL() << "no E_RAISE";
  } catch (const E_RAISE& e) {
    EXPECT_EQ(e.Code, kErrorWritingFile);
  }
  EXPECT_EQ(f.host.counters.UncompressedLeft, 3);
  f.sink.capacity = -1;
  layer.FlushOutput();
  EXPECT_EQ(f.sink.Bytes(), test::ToBytes("ab"));
  EXPECT_EQ(f.host.counters.UncompressedLeft, 1);
}

TEST(ByteLayerTest, CancelDuringAWriteStopsTheNextRead) {
  LayerFixture f(Bytes(100, 0x11), 1);
  f.host.onProgress = [](FakeDecodeHost& h) { h.cancel = true; };
  {
    TByteLayer layer(f.host, f.archive, f.out, f.entry);
    EXPECT_EQ(layer.ReadByte(), 0x11);
    layer.PutByte('x');
    layer.FlushOutput();
    EXPECT_EQ(f.host.counters.CompressedLeft, 99);  // untouched until the next read
    EXPECT_EQ(layer.ReadByte(), -1);
  }
  EXPECT_EQ(f.host.counters.CompressedLeft, 0);
}

TEST(ByteLayerTest, WindowCopiesRepeatOverlappingBytesAndWrapAround) {
  LayerFixture f({}, 5000);
  TByteLayer layer(f.host, f.archive, f.out, f.entry);
  layer.PutWindowByte('a');
  layer.PutWindowByte('b');
  layer.CopyFromWindow(2, 5);    // overlapping: ababa
  layer.CopyFromWindow(100, 2);  // before the first byte: the cleared window
  for (int i = 0; i < 4089; ++i) layer.PutWindowByte(static_cast<uint8_t>('A' + i % 26));
  layer.CopyFromWindow(4096, 4);  // after the window wrapped: the oldest bytes it holds
  layer.FlushOutput();
  const Bytes& out = f.sink.Bytes();
  ASSERT_EQ(out.size(), 4102u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), test::ToBytes(std::string("abababa\0\0", 9)));
  EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(out.begin() + 2, out.begin() + 6));
}

}  // namespace
}  // namespace velmaret
