#include "archive/decoders/unreduce.h"

#include <gtest/gtest.h>

#include <map>

#include "archive/decoders/byte_coded_run.h"
#include "archive/decoders/stream_builder.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::DecodeRun;
using test::ToBytes;

// Builds reduced data: the follower sets (all empty unless given), then symbols. A symbol after
// a byte whose set is empty is a plain 8-bit byte; otherwise a flag bit comes first.
class ReduceWriter {
 public:
  explicit ReduceWriter(std::map<int, test::Bytes> sets = {}) : sets_(std::move(sets)) {
    for (int set = 255; set >= 0; --set) {
      const auto it = sets_.find(set);
      const int count = it == sets_.end() ? 0 : static_cast<int>(it->second.size());
      bits_.Bits(static_cast<uint32_t>(count), 6);
      for (int i = 0; i < count; ++i) bits_.Bits(it->second[i], 8);
    }
  }
  // A byte sent as itself.
  ReduceWriter& Byte(uint8_t c) {
    if (HasFollowers()) bits_.Bits(1, 1);
    bits_.Bits(c, 8);
    last_ = c;
    return *this;
  }
  ReduceWriter& Bytes(const test::Bytes& bytes) {
    for (uint8_t c : bytes) Byte(c);
    return *this;
  }
  // A byte sent as an index into the set of the previous byte.
  ReduceWriter& Follower(int index) {
    const auto& set = sets_.at(last_);
    bits_.Bits(0, 1);
    bits_.Bits(static_cast<uint32_t>(index),
               static_cast<unsigned>(FollowerBits(static_cast<int>(set.size()))));
    last_ = index < static_cast<int>(set.size()) ? set[index] : 0;
    return *this;
  }
  test::Bytes Data() const { return bits_.Bytes(); }
  size_t BitCount() const { return bits_.BitCount(); }

 private:
  bool HasFollowers() const {
    const auto it = sets_.find(last_);
    return it != sets_.end() && !it->second.empty();
  }
  std::map<int, test::Bytes> sets_;
  test::TBitWriter bits_;
  int last_ = 0;
};

Bytes Text(size_t n) {
  Bytes v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>('a' + (i * 7 + i / 26) % 26);
  return v;
}

struct ReduceCase {
  const char* name;
  uint32_t method;
  Bytes data;
  Bytes expected;
};
void PrintTo(const ReduceCase& c, std::ostream* os) { *os << c.name; }

class UnreduceValidTest : public ::testing::TestWithParam<ReduceCase> {};

TEST_P(UnreduceValidTest, Decodes) {
  const ReduceCase& c = GetParam();
  DecodeRun run;
  EXPECT_EQ(run.Run(c.method, c.data, c.expected.size()), c.expected);
  EXPECT_TRUE(run.shown.empty());
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, UnreduceValidTest,
    ::testing::Values(
        ReduceCase{"Marker144Then0IsALiteral144", 2,
                   ReduceWriter().Byte('A').Byte(144).Byte(0).Byte('B').Data(),
                   ToBytes("A\x90"
                           "B")},
        // Method 5: V = 0xF2 gives distance bits 15 and length 2; 255 + 1 makes 4096.
        ReduceCase{"Distance4096", 5,
                   ReduceWriter().Bytes(Text(4096)).Byte(144).Byte(0xF2).Byte(255).Data(),
                   Concat(Text(4096), Text(5))},
        // Method 2: length bits 0x7F ask for another length byte: 127 + 255 + 3 = 385.
        ReduceCase{"Length385", 2,
                   ReduceWriter().Byte('x').Byte(144).Byte(0x7F).Byte(255).Byte(0).Data(),
                   Bytes(386, 'x')},
        // Method 3: distance bits 1 (V shr 6), length 0x3F - 1.
        ReduceCase{"Method3DistanceAndLength", 3,
                   ReduceWriter().Bytes(Text(300)).Byte(144).Byte(0x7E).Byte(43).Data(),
                   Concat(Text(300), Text(65))},
        // Before the first byte the window holds zeros.
        ReduceCase{"DistanceBeforeTheStart", 4,
                   ReduceWriter().Byte('q').Byte(144).Byte(0x21).Byte(99).Data(),
                   ToBytes(std::string("q\0\0\0\0", 5))},
        ReduceCase{"FollowerSets", 2,
                   ReduceWriter({{'A', {'B', 'C'}}, {'C', {'A'}}})
                       .Byte('A')
                       .Follower(1)
                       .Follower(0)
                       .Byte('Z')
                       .Byte('A')
                       .Byte('A')
                       .Data(),
                   ToBytes("ACAZAA")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnreduceTest, DataEndingInItsLastByteDecodesEverySymbol) {
  // 256 empty sets take 1536 bits; 8-bit bytes after them end exactly at a byte boundary.
  ReduceWriter w;
  w.Bytes(ToBytes("exact end"));
  ASSERT_EQ(w.BitCount() % 8, 0u);
  DecodeRun run;
  EXPECT_EQ(run.Run(3, w.Data(), 9), ToBytes("exact end"));
  // One byte more than the data holds: decoding stops at the end, without an error.
  DecodeRun longer;
  EXPECT_EQ(longer.Run(3, w.Data(), 10), ToBytes("exact end"));
  EXPECT_TRUE(longer.shown.empty());
}

TEST(UnreduceTest, AMatchStopsAtTheDeclaredSize) {
  DecodeRun run;
  run.Run(2, ReduceWriter().Byte('x').Byte(144).Byte(0x7F).Byte(255).Byte(0).Data(), 100);
  EXPECT_EQ(run.output, Bytes(100, 'x'));
}

TEST(UnreduceTest, OversizedFollowerSetsStayInsideTheTables) {
  // A count of 40 (6 bits allow 63): 40 followers are read, indexes take 6 bits; index 45 is
  // past the count and gives the unfilled slot's 0.
  Bytes big(40);
  for (int i = 0; i < 40; ++i) big[i] = static_cast<uint8_t>('0' + i);
  DecodeRun run;
  run.Run(5, ReduceWriter({{'k', big}}).Byte('k').Follower(39).Byte('k').Follower(45).Data(), 4);
  EXPECT_EQ(run.output, ToBytes(std::string("kWk\0", 4)));
}

TEST(UnreduceTest, FollowerBitsByCount) {
  const std::pair<int, int> table[] = {{1, 1}, {2, 1},  {3, 2},  {4, 2},  {5, 3},  {8, 3},
                                       {9, 4}, {16, 4}, {17, 5}, {32, 5}, {33, 6}, {63, 6}};
  for (auto [count, bits] : table) EXPECT_EQ(FollowerBits(count), bits) << count;
}

TEST(UnreduceTest, SetsCutShortAndEmptyDataWriteNothing) {
  for (const Bytes& data : {Bytes{}, Bytes(50, 0xFF)}) {
    DecodeRun run;
    run.Run(4, data, 10);
    EXPECT_TRUE(run.output.empty());
    EXPECT_TRUE(run.shown.empty());
  }
}

}  // namespace
}  // namespace velmaret
