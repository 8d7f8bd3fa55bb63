#include "archive/decoders/explode.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "archive/decoders/decode_run.h"
#include "archive/decoders/stream_builder.h"
#include "archive/error_codes.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::DecodeBytes;
using test::TImplodeWriter;

struct Form {
  const char* name;
  uint16_t flags;
};
const Form kForms[] = {{"4 KiB, two trees", 0},
                       {"8 KiB, two trees", 2},
                       {"4 KiB, literal tree", 4},
                       {"8 KiB, literal tree", 6}};

// Literals, short and long matches (length code 63 with its extra byte, at most 320 or 321),
// and overlapping copies decode alike in all four forms.
TEST(ExplodeTest, FourFormsDecodeLiteralsAndMatches) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    const bool literalTree = form.flags & 4;
    const unsigned minimum = literalTree ? 3 : 2;
    TImplodeWriter w(literalTree, form.flags & 2);
    w.Trees();
    Bytes expected;
    for (char c : std::string("implode")) {
      w.Literal(static_cast<uint8_t>(c));
      expected.push_back(static_cast<uint8_t>(c));
    }
    auto match = [&](unsigned length, unsigned distance) {
      w.Match(length, distance);
      for (unsigned i = 0; i < length; ++i)
        expected.push_back(expected[expected.size() - distance]);
    };
    match(minimum, 7);
    match(minimum + 62, 3);        // longest length without the extra byte
    match(minimum + 63 + 255, 1);  // code 63 plus 255
    match(minimum + 63, 100);      // code 63 plus 0
    w.Literal('!');
    expected.push_back('!');
    while (expected.size() < 9000) match(minimum + 100, 1 + expected.size() % 13);
    match(10, form.flags & 2 ? 8192 : 4096);  // the longest distance
    const auto r = DecodeBytes(Explode, w.Bytes(), expected.size(), form.flags);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.output == expected);
    EXPECT_EQ(r.crc, test::Crc32Of(expected));
  }
}

// Before any window was written, a distance reaching before the entry's first byte gives zeros;
// after, it copies the window as it stands.
TEST(ExplodeTest, DistanceBeforeTheStart) {
  TImplodeWriter w(false, true);
  w.Trees();
  w.Literal('a');
  w.Match(4, 3);
  Bytes expected = {'a', 0, 0, 'a', 0};
  auto r = DecodeBytes(Explode, w.Bytes(), expected.size(), 2);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, expected);

  // 32768 literals fill the window once; the match then reaches 8192 back into it.
  TImplodeWriter big(false, true);
  big.Trees();
  expected.clear();
  for (int i = 0; i < 32768; ++i) {
    big.Literal(static_cast<uint8_t>(i * 7));
    expected.push_back(static_cast<uint8_t>(i * 7));
  }
  big.Match(5, 8192);
  for (int i = 0; i < 5; ++i) expected.push_back(expected[expected.size() - 8192]);
  r = DecodeBytes(Explode, big.Bytes(), expected.size(), 2);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.output == expected);
  EXPECT_EQ(r.writeSizes, (std::vector<int64_t>{32768, 5}));
}

// A last match longer than the bytes still expected stops at the entry's size.
TEST(ExplodeTest, LastMatchStopsAtTheDeclaredSize) {
  TImplodeWriter w(false, false);
  w.Trees();
  w.Literal('q');
  w.Match(40, 1);
  const auto r = DecodeBytes(Explode, w.Bytes(), 10, 0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, Bytes(10, 'q'));
}

TEST(ExplodeTest, BadTreesEndWithInvalidDataBeforeAnyOutput) {
  auto stream = [](Bytes data) {
    const Bytes good = TImplodeWriter::Description(std::vector<uint8_t>(64, 6));
    data.insert(data.end(), good.begin(), good.end());
    data.insert(data.end(), good.begin(), good.end());
    data.insert(data.end(), 16, 0x55);
    return data;
  };
  Bytes overrun = TImplodeWriter::Description(std::vector<uint8_t>(256, 8));
  overrun.push_back(0x07);  // one more entry, past 256
  ++overrun[0];
  Bytes shortTree = TImplodeWriter::Description(std::vector<uint8_t>(240, 8));
  std::vector<uint8_t> incomplete(256, 9);
  std::vector<uint8_t> overSubscribed(256, 7);
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"repeats overrun 256 entries", stream(overrun)},
      {"description ends short of 256 entries", stream(shortTree)},
      {"incomplete tree", stream(TImplodeWriter::Description(incomplete))},
      {"over-subscribed tree", stream(TImplodeWriter::Description(overSubscribed))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = DecodeBytes(Explode, c.data, 100, 6);
    EXPECT_EQ(r.status, -4);
    EXPECT_TRUE(r.writeSizes.empty());
  }
  // Without a literal tree: a length tree, then a distance tree that is not complete (one
  // pattern of 7 bits left free).
  std::vector<uint8_t> distances(64, 6);
  distances[63] = 7;
  Bytes data = TImplodeWriter::Description(std::vector<uint8_t>(64, 6));
  const Bytes bad = TImplodeWriter::Description(distances);
  data.insert(data.end(), bad.begin(), bad.end());
  data.insert(data.end(), 16, 0x55);
  const auto r = DecodeBytes(Explode, data, 100, 0);
  EXPECT_EQ(r.status, -4);
  EXPECT_TRUE(r.writeSizes.empty());
}

// A complete stream decodes whole; one cut short ends with -3 after writing what it decoded.
TEST(ExplodeTest, TruncatedStreamEndsWithInputExhausted) {
  TImplodeWriter w(true, true);
  w.Trees();
  Bytes expected;
  for (int i = 0; i < 300; ++i) {
    w.Literal(static_cast<uint8_t>('a' + i % 26));
    expected.push_back(static_cast<uint8_t>('a' + i % 26));
  }
  const Bytes data = w.Bytes();
  EXPECT_EQ(DecodeBytes(Explode, data, expected.size(), 6).status, 0);
  for (size_t cut : {1, 2, 5, 50}) {
    SCOPED_TRACE(cut);
    const auto r = DecodeBytes(Explode, Bytes(data.begin(), data.end() - cut), expected.size(), 6);
    EXPECT_EQ(r.status, -3);
    ASSERT_FALSE(r.output.empty());
    EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), expected.begin()));
  }
  // Cut inside the tree descriptions.
  EXPECT_EQ(DecodeBytes(Explode, Bytes(data.begin(), data.begin() + 4), expected.size(), 6).status,
            -3);
}

TEST(ExplodeTest, WriteFailuresAndCancel) {
  TImplodeWriter w(false, false);
  w.Trees();
  w.Literal('x');
  for (int i = 0; i < 1000; ++i) w.Match(320, 1);
  const uint64_t size = 1 + 320 * 1000;
  {
    test::FakeDecodeHost host;
    test::LimitedStream32 output(40000, EIO);
    EXPECT_EQ(DecodeBytes(Explode, w.Bytes(), size, 0, -1, &host, &output).status, -2);
    EXPECT_EQ(host.writes.size(), 2u);
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{kErrorWritingFile});
  }
  {
    test::FakeDecodeHost host;
    test::LimitedStream32 output(40000, ENOSPC);
    EXPECT_THROW(DecodeBytes(Explode, w.Bytes(), size, 0, -1, &host, &output), E_RAISE);
  }
  {
    test::FakeDecodeHost host;
    host.onProgress = [](test::FakeDecodeHost& h) { h.cancel = true; };
    EXPECT_EQ(DecodeBytes(Explode, w.Bytes(), size, 0, -1, &host).status, -5);
    EXPECT_EQ(host.writes.size(), 1u);  // the window in hand is dropped
  }
}

}  // namespace
}  // namespace velmaret
