#include "archive/decoders/deflate64.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "archive/decoders/decode_run.h"
#include "archive/decoders/stream_builder.h"
#include "archive/decoders/zip_members.h"
#include "archive/error_codes.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::DecodeBytes;
using test::FakeDecodeHost;
using test::LimitedStream32;
using test::TDeflate64Writer;

Bytes Text(size_t size, unsigned seed) {
  static const char* words[] = {"archive ", "entry ",  "window ", "the ",    "of ",
                                "decoder ", "stream ", "block\n", "length ", "distance ",
                                "MIDlet ",  "suite ",  "jar ",    "table ",  "code "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[random() % 15];
    out.insert(out.end(), w, w + strlen(w));
  }
  out.resize(size);
  return out;
}

Bytes Random(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// Archives made by 7-Zip's deflate64 encoder decode byte for byte, with the stored CRC.
TEST(Deflate64Test, DecodesWhatSevenZipWrites) {
  ASSERT_EQ(test::RunCommand("command -v 7z").exitCode, 0) << "7z is needed by this test";
  test::TempDir dir;
  const Bytes far = Random(50000, 1);
  Bytes farRepeat = far;  // distances near 50000: codes 30 and 31, so 32 distance codes
  farRepeat.insert(farRepeat.end(), far.begin(), far.end());
  farRepeat.insert(farRepeat.end(), far.begin(), far.begin() + 20000);
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"text.txt", Text(700000, 2)},     // dynamic blocks, several windows
      {"far.bin", farRepeat},            // a stored block, then far matches
      {"exact.txt", Text(65536, 3)},     // one full window, then an empty write
      {"runs.bin", Bytes(300000, 'x')},  // long matches (length code 285)
  };
  std::string names;
  for (const auto& [name, data] : files) {
    test::WriteFile(dir / name, data);
    names += " " + name;
  }
  const auto made = test::RunCommand("cd " + test::ShellQuote(dir.Path()) +
                                     " && 7z a -tzip -mm=Deflate64 -mx=9 out.zip" + names);
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

  const auto members = test::ReadZipMembers(test::ReadFile(dir / "out.zip"));
  ASSERT_EQ(members.size(), files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].first);
    const auto m = std::find_if(members.begin(), members.end(),
                                [&](const auto& x) { return x.name == files[i].first; });
    ASSERT_NE(m, members.end());
    ASSERT_EQ(m->method, 9);
    FakeDecodeHost host;
    const auto r = DecodeBytes(Inflate64, m->data, m->uncompressedSize, 0, -1, &host);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.output == files[i].second);
    EXPECT_EQ(r.crc, m->crc);
    EXPECT_EQ(host.counters.RunRemaining, 0);
    for (size_t k = 0; k + 1 < r.writeSizes.size(); ++k) EXPECT_EQ(r.writeSizes[k], 65536);
    for (const auto& read : host.reads) EXPECT_LE(read.count, 32768);
    EXPECT_EQ(host.progress.back().entryDone, static_cast<int64_t>(files[i].second.size()));
  }
  // Exactly one window: written when it fills; the write after the last block is empty.
  const auto exact = std::find_if(members.begin(), members.end(),
                                  [](const auto& x) { return x.name == "exact.txt"; });
  EXPECT_EQ(DecodeBytes(Inflate64, exact->data, 65536).writeSizes,
            (std::vector<int64_t>{65536, 0}));
}

// Fixed blocks take all 32 distance codes, as deflate64 encoders write them.
TEST(Deflate64Test, FixedBlockDistanceCodes30And31) {
  const Bytes start = Random(60000, 4);
  TDeflate64Writer d;
  d.Stored(false, start);
  d.Fixed(true);
  d.Match(257, 0, 30, 40000 - 32769);  // 3 bytes from 40000 back
  d.Match(258, 0, 31, 50000 - 49153);  // 4 bytes from 50000 back
  d.End();
  Bytes expected = start;
  for (int i = 0; i < 3; ++i) expected.push_back(expected[expected.size() - 40000]);
  for (int i = 0; i < 4; ++i) expected.push_back(expected[expected.size() - 50000]);
  const auto r = DecodeBytes(Inflate64, d.Bytes(), expected.size());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.output == expected);
}

// Stored blocks, a fixed block and a dynamic block in one stream.
TEST(Deflate64Test, DecodesEveryBlockType) {
  TDeflate64Writer d;
  d.Stored(false, test::ToBytes("stored "));
  d.Stored(false, {});
  d.Fixed(false);
  for (char c : std::string("fixed ")) d.Literal(static_cast<uint8_t>(c));
  d.Copy(4, 13);  // "stor"
  d.End();
  std::vector<uint8_t> lit(286, 0), dist(32, 0);
  lit['a'] = lit['b'] = lit[256] = 2;
  lit[257] = lit[285] = 3;  // lengths 3 and 3 + 16 bits
  dist[0] = dist[31] = 1;   // distances 1 and 49153 + 14 bits
  d.Dynamic(true, lit, dist);
  d.Literal('a');
  d.Literal('b');
  d.Match(285, 65535, 0, 0);  // 65538 times 'b'
  d.Match(257, 0, 31, 50000 - 49153);
  d.End();
  Bytes expected = test::ToBytes("stored fixed stor");
  expected.push_back('a');
  expected.insert(expected.end(), 65539, 'b');
  for (int i = 0; i < 3; ++i) expected.push_back(expected[expected.size() - 50000]);
  const auto r = DecodeBytes(Inflate64, d.Bytes(), expected.size());
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.output == expected);
  EXPECT_EQ(r.crc, test::Crc32Of(expected));
}

Bytes FixedStream(const std::function<void(TDeflate64Writer&)>& body) {
  TDeflate64Writer d;
  d.Fixed(true);
  body(d);
  d.End();
  return d.Bytes();
}

// Lengths of a dynamic block: literals 'a' and 'b', end of block, length code 257, and one
// distance code.
std::vector<uint8_t> SmallLiterals() {
  std::vector<uint8_t> lit(258, 0);
  lit['a'] = lit['b'] = 2;
  lit[256] = lit[257] = 2;
  return lit;
}

struct BadStream {
  const char* what;
  Bytes data;
  int status;
};

TEST(Deflate64Test, InvalidStreamsEndWithTheirStatus) {
  std::vector<BadStream> cases;
  cases.push_back({"fixed block, length symbol 286",
                   FixedStream([](TDeflate64Writer& d) { d.Literal(286); }), -4});
  cases.push_back({"fixed block, length symbol 287",
                   FixedStream([](TDeflate64Writer& d) { d.Literal(287); }), -4});
  {
    TDeflate64Writer d;
    d.Stored(true, test::ToBytes("abc"), /*badComplement=*/true);
    cases.push_back({"stored block, NLEN not the complement of LEN", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;
    d.Header(true, 3);
    cases.push_back({"block type 3", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;
    std::vector<uint8_t> lit = SmallLiterals();
    lit['b'] = 3;  // incomplete literal/length code
    d.Dynamic(true, lit, {1});
    cases.push_back({"incomplete literal/length code", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;
    std::vector<uint8_t> lit = SmallLiterals();
    lit['c'] = 2;  // five codes of 2 bits
    d.Dynamic(true, lit, {1});
    cases.push_back({"over-subscribed literal/length code", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;
    d.Dynamic(true, SmallLiterals(), {1, 1, 1});
    cases.push_back({"over-subscribed distance code", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;
    d.Dynamic(true, SmallLiterals(), std::vector<uint8_t>(1, 0));
    d.Literal('a');
    d.Match(257, 0, 0, 0);
    cases.push_back({"length symbol without distance codes", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;  // 258 + 1 lengths, the last symbol 18 wants 11 zeros
    std::vector<TDeflate64Writer::TLengthSymbol> s(257, {0});
    s.push_back({18, 0});
    d.Dynamic(true, SmallLiterals(), {1}, s);
    cases.push_back({"repeat 18 past the lengths", d.Bytes(), -4});
  }
  {
    TDeflate64Writer d;
    std::vector<TDeflate64Writer::TLengthSymbol> s(257, {2});
    s.push_back({16, 0});
    d.Dynamic(true, SmallLiterals(), {1}, s);
    cases.push_back({"repeat 16 past the lengths", d.Bytes(), 1});
  }
  {
    TDeflate64Writer d;
    std::vector<TDeflate64Writer::TLengthSymbol> s(257, {0});
    s.push_back({17, 0});
    d.Dynamic(true, SmallLiterals(), {1}, s);
    cases.push_back({"repeat 17 past the lengths", d.Bytes(), 1});
  }
  {
    // Code-length code with a single code of one bit: the other pattern is invalid.
    test::TBitWriter w;
    w.Bits(1, 1);
    w.Bits(2, 2);
    w.Bits(0, 5);
    w.Bits(0, 5);
    w.Bits(0, 4);  // four code-length lengths: 16, 17, 18, 0
    w.Bits(0, 3);
    w.Bits(0, 3);
    w.Bits(0, 3);
    w.Bits(1, 3);            // symbol 0 has a 1-bit code
    w.Bits(0xFFFFFFFF, 32);  // pattern 1: no code
    cases.push_back({"incomplete code-length code", w.Bytes(), -4});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeBytes(Inflate64, c.data, 1000).status, c.status);
  }
}

TEST(Deflate64Test, IncompleteDistanceCodeIsAccepted) {
  TDeflate64Writer d;
  d.Dynamic(true, SmallLiterals(), {0, 0, 0, 0, 2});  // one 2-bit code: distance 5 or 6
  for (char c : std::string("ababab")) d.Literal(static_cast<uint8_t>(c));
  d.Match(257, 0, 4, 0);
  d.End();
  const auto r = DecodeBytes(Inflate64, d.Bytes(), 9);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::ToString(r.output), "abababbab");
}

// Symbol 16 as the first code-length symbol repeats length 0.
TEST(Deflate64Test, RepeatBeforeTheFirstLengthRepeatsZero) {
  std::vector<uint8_t> lit(257, 0);
  lit[255] = lit[256] = 1;
  TDeflate64Writer d;
  std::vector<TDeflate64Writer::TLengthSymbol> s = {{16, 3}};  // six zeros
  for (int i = 6; i < 255; ++i) s.push_back({0});
  s.push_back({1});
  s.push_back({1});
  s.push_back({0});  // the distance
  d.Dynamic(true, lit, {0}, s);
  d.Literal(255);
  d.End();
  const auto r = DecodeBytes(Inflate64, d.Bytes(), 1);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, Bytes{255});
}

// A distance before the entry's first byte copies from the zeroed window, never outside it.
TEST(Deflate64Test, DistanceBeforeTheStartCopiesZeros) {
  const Bytes data = FixedStream([](TDeflate64Writer& d) {
    d.Literal('z');
    d.Copy(5, 3);
    d.Copy(3, 65536);
  });
  const auto r = DecodeBytes(Inflate64, data, 9);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, (Bytes{'z', 0, 0, 'z', 0, 0, 0, 0, 0}));
}

// An entry larger than its first stream continues with the following stream.
TEST(Deflate64Test, EntryOfSeveralStreams) {
  Bytes data = FixedStream([](TDeflate64Writer& d) {
    d.Literal('o');
    d.Literal('n');
    d.Literal('e');
  });
  TDeflate64Writer second;
  second.Stored(true, test::ToBytes("two"));
  const Bytes two = second.Bytes();
  data.insert(data.end(), two.begin(), two.end());
  const Bytes third = FixedStream([](TDeflate64Writer& d) { d.Literal('3'); });
  data.insert(data.end(), third.begin(), third.end());

  auto r = DecodeBytes(Inflate64, data, 7);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::ToString(r.output), "onetwo3");
  // The declared size ends the entry after the stream that reaches it.
  r = DecodeBytes(Inflate64, data, 3);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::ToString(r.output), "one");
  // A declared size beyond all streams: the next stream would need bits past the data.
  r = DecodeBytes(Inflate64, data, 8);
  EXPECT_EQ(r.status, -3);
  EXPECT_EQ(test::ToString(r.output), "onetwo3");
}

// A complete stream decodes whole however its last bits were fetched; any cut ends with -3.
TEST(Deflate64Test, TruncatedStreamEndsWithInputExhausted) {
  test::TempDir dir;
  ASSERT_EQ(test::RunCommand("command -v 7z").exitCode, 0) << "7z is needed by this test";
  const Bytes text = Text(40000, 7);
  test::WriteFile(dir / "t.txt", text);
  ASSERT_EQ(test::RunCommand("cd " + test::ShellQuote(dir.Path()) +
                             " && 7z a -tzip -mm=Deflate64 t.zip t.txt")
                .exitCode,
            0);
  const Bytes data = test::ReadZipMembers(test::ReadFile(dir / "t.zip")).at(0).data;
  EXPECT_EQ(DecodeBytes(Inflate64, data, text.size()).status, 0);
  for (size_t cut = 1; cut <= 12; ++cut) {
    SCOPED_TRACE(cut);
    // The archive holds more bytes than the entry's size: they are never read.
    Bytes longer = data;
    longer.insert(longer.end(), 64, 0xA5);
    EXPECT_EQ(DecodeBytes(Inflate64, longer, text.size(), 0, data.size()).status, 0);
    EXPECT_EQ(DecodeBytes(Inflate64, Bytes(data.begin(), data.end() - cut), text.size()).status,
              -3);
    // The archive itself ends early.
    EXPECT_EQ(
        DecodeBytes(Inflate64, Bytes(data.begin(), data.end() - cut), text.size(), 0, data.size())
            .status,
        -3);
  }
  TDeflate64Writer d;
  d.Stored(true, test::ToBytes("abcdef"));
  const Bytes stored = d.Bytes();
  EXPECT_EQ(DecodeBytes(Inflate64, Bytes(stored.begin(), stored.end() - 2), 6).status, -3);
}

// Output never goes beyond the entry's declared size.
TEST(Deflate64Test, OutputStopsAtTheDeclaredSize) {
  const Bytes data = FixedStream([](TDeflate64Writer& d) {
    d.Literal('a');
    d.Copy(10, 1);
  });
  auto r = DecodeBytes(Inflate64, data, 5);
  EXPECT_EQ(r.status, -4);
  EXPECT_LE(r.output.size(), 5u);
  r = DecodeBytes(Inflate64, data, 0);
  EXPECT_EQ(r.status, -4);
  EXPECT_TRUE(r.output.empty());
}

TEST(Deflate64Test, WriteFailuresAndCancel) {
  const Bytes text = Text(200000, 9);
  TDeflate64Writer d;
  for (size_t at = 0; at < text.size(); at += 60000) {
    d.Stored(at + 60000 >= text.size(),
             Bytes(text.begin() + at, text.begin() + std::min(text.size(), at + 60000)));
  }
  const Bytes data = d.Bytes();
  {
    // A short write reports "Error writing to file" and ends decoding with -2.
    FakeDecodeHost host;
    LimitedStream32 output(100000, EIO);
    const auto r = DecodeBytes(Inflate64, data, text.size(), 0, -1, &host, &output);
    EXPECT_EQ(r.status, -2);
    EXPECT_EQ(r.writeSizes.size(), 2u);
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{kErrorWritingFile});
  }
  {
    // A full disk raises "Disk full" out of the decoder.
    FakeDecodeHost host;
    LimitedStream32 output(100000, ENOSPC);
    EXPECT_THROW(DecodeBytes(Inflate64, data, text.size(), 0, -1, &host, &output), E_RAISE);
  }
  {
    FakeDecodeHost host;
    host.onProgress = [](FakeDecodeHost& h) { h.cancel = true; };
    const auto r = DecodeBytes(Inflate64, data, text.size(), 0, -1, &host);
    EXPECT_EQ(r.status, -5);
    EXPECT_LT(host.BytesWritten(), static_cast<int64_t>(text.size()));
  }
  {
    // A cancel taken up while a match fills the window ends the match there: the rest of it
    // is not produced, and only the full window is written.
    const Bytes match = FixedStream([](TDeflate64Writer& d) {
      d.Literal('m');
      d.Copy(65538, 1);  // the longest match: 3 bytes beyond the first window
    });
    FakeDecodeHost host;
    host.onProgress = [](FakeDecodeHost& h) { h.cancel = true; };
    const auto r = DecodeBytes(Inflate64, match, 1 + 65538, 0, -1, &host);
    EXPECT_EQ(r.status, -5);
    EXPECT_EQ(r.writeSizes, (std::vector<int64_t>{65536, 0}));
  }
}

}  // namespace
}  // namespace velmaret
