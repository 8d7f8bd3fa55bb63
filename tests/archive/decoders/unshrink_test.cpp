#include "archive/decoders/unshrink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "archive/decoders/byte_coded_run.h"
#include "archive/decoders/stream_builder.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::DecodeRun;
using test::ToBytes;

// Builds shrunk data code by code, following the code width as the decoder does.
class ShrinkWriter {
 public:
  ShrinkWriter& Code(uint32_t code) {
    bits_.Bits(code, static_cast<unsigned>(width_));
    return *this;
  }
  ShrinkWriter& Literals(const std::string& text) {
    for (unsigned char c : text) Code(c);
    return *this;
  }
  ShrinkWriter& Wider() {
    Code(256).Code(1);
    ++width_;
    return *this;
  }
  ShrinkWriter& Clear() { return Code(256).Code(2); }
  test::Bytes Bytes() const { return bits_.Bytes(); }

 private:
  test::TBitWriter bits_;
  int width_ = 9;
};

std::string ManyWords() {
  std::string text;
  for (int i = 0; text.size() < 5000; ++i) text += std::to_string(i * 7919 % 1000) + " ";
  return text;
}

struct UnshrinkCase {
  const char* name;
  Bytes data;
  std::string expected;
};
void PrintTo(const UnshrinkCase& c, std::ostream* os) { *os << c.name; }

class UnshrinkValidTest : public ::testing::TestWithParam<UnshrinkCase> {};

TEST_P(UnshrinkValidTest, Decodes) {
  DecodeRun run;
  const UnshrinkCase& c = GetParam();
  EXPECT_EQ(run.Run(1, c.data, c.expected.size()), ToBytes(c.expected));
  EXPECT_TRUE(run.shown.empty());
  EXPECT_EQ(run.host.FinalCrc(), test::Crc32Of(ToBytes(c.expected)));
}

std::vector<UnshrinkCase> ValidCases() {
  return {

      // The first code is a literal and is the first byte.
      UnshrinkCase{"FirstCodeLiteral", ShrinkWriter().Literals("Q").Bytes(), "Q"},
      UnshrinkCase{"StringsOfEarlierCodes",
                   ShrinkWriter().Literals("abc").Code(257).Code(258).Code(259).Bytes(),
                   "abcabbcca"},
      // 257 is the code being defined: the previous string and its own first byte.
      UnshrinkCase{"CodeNotYetDefined", ShrinkWriter().Literals("a").Code(257).Code(258).Bytes(),
                   "aaaaaa"},
      // 257 = ab, 258 = bc, 259 = ca, 260 = ab+d keeps 257 alive; the clear frees 258 to
      // 8191, and 258 is handed out again first (as d+e).
      UnshrinkCase{"PartialClearReusesTheSmallestFreedCode",
                   ShrinkWriter()
                       .Literals("abc")
                       .Code(257)
                       .Literals("d")
                       .Clear()
                       .Literals("e")
                       .Code(258)
                       .Code(257)
                       .Bytes(),
                   "abcabdedeab"},
      // Four wider codes make 13 bits, the fifth 14; a literal at width 14 still decodes.
      UnshrinkCase{"Width14After13",
                   ShrinkWriter()
                       .Literals("x")
                       .Wider()
                       .Wider()
                       .Wider()
                       .Wider()
                       .Literals("y")
                       .Wider()
                       .Literals("z")
                       .Code(258)
                       .Bytes(),
                   "xyzyz"},
      // 257 = ab, 258 = bc, 259 = cb, 260 = bc+d: the clear keeps 258 and frees 257, which is
      // handed out first (as d+e).
      UnshrinkCase{"PartialClearKeepingALaterCode",
                   ShrinkWriter()
                       .Literals("abc")
                       .Code(258)
                       .Literals("d")
                       .Clear()
                       .Literals("e")
                       .Code(257)
                       .Bytes(),
                   "abcbcdede"}};
}

INSTANTIATE_TEST_SUITE_P(Streams, UnshrinkValidTest, ::testing::ValuesIn(ValidCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The tables kept for a run: every entry starts from the initial tables, whatever codes, clears
// and failures the entry before it left.
TEST(UnshrinkTest, EntriesOfARunDecodeAsOnTablesOfTheirOwn) {
  std::vector<UnshrinkCase> cases = ValidCases();
  // Thousands of codes, a clear, then codes defined again and one of them used.
  const std::string many = ManyWords();
  cases.push_back(
      {"ManyCodes",
       ShrinkWriter().Literals(many).Clear().Literals(many.substr(0, 60)).Code(300).Bytes(),
       many + many.substr(0, 60) + "??"});
  // Codes no encoder writes: one not yet defined far above the next, which gets a child.
  cases.push_back(
      {"UndefinedCodes", ShrinkWriter().Literals("a").Code(300).Literals("bc").Bytes(), "aaabc"});
  cases.push_back(
      {"BadBlock", ShrinkWriter().Literals("abc").Code(257).Code(256).Code(7).Bytes(), "abcab"});
  TUnshrinkDecoder tables;
  for (const UnshrinkCase& before : cases) {
    for (const UnshrinkCase& c : cases) {
      DecodeRun first, second, alone;
      first.unshrink = second.unshrink = &tables;
      first.Run(1, before.data, before.expected.size());
      EXPECT_EQ(second.Run(1, c.data, c.expected.size()), alone.Run(1, c.data, c.expected.size()))
          << c.name << " after " << before.name;
      EXPECT_EQ(second.shown, alone.shown);
    }
  }
}

TEST(UnshrinkTest, ControlCodeWithAnotherSubCodeIsBadBlock) {
  for (uint32_t sub : {0u, 3u, 7u, 511u}) {
    DecodeRun run;
    run.Run(1, ShrinkWriter().Literals("ab").Code(256).Code(sub).Literals("cd").Bytes(), 4);
    EXPECT_EQ(run.output, ToBytes("ab")) << sub;
    EXPECT_EQ(run.shown, std::vector<std::string>{"Bad block"}) << sub;
    EXPECT_EQ(run.host.ErrorCodes(), std::vector<int32_t>{kBadBlock});
  }
}

TEST(UnshrinkTest, DataErrorsEndWithBadBlock) {
  struct Case {
    const char* name;
    Bytes data;
    std::string before;
  };
  test::TBitWriter lone;
  lone.Bits('a', 9).Bits(256, 9);  // a control code with no sub-code after it
  const Case cases[] = {
      {"empty data", {}, ""},
      {"control code at the end", lone.Bytes(), "a"},
      {"code above 8191",
       ShrinkWriter().Literals("a").Wider().Wider().Wider().Wider().Wider().Code(8192).Bytes(),
       "a"},
      // The first code 300 is not a literal; 257 = 300 + b then leads to a code never defined.
      {"chain into an undefined code", ShrinkWriter().Code(300).Literals("b").Code(257).Bytes(),
       ",b"},
  };
  for (const Case& c : cases) {
    DecodeRun run;
    run.Run(1, c.data, 100);
    EXPECT_EQ(run.output, ToBytes(c.before)) << c.name;
    EXPECT_EQ(run.shown, std::vector<std::string>{"Bad block"}) << c.name;
  }
}

TEST(UnshrinkTest, ACodeChainingToItselfIsStackOverflowAfterTheOutputSoFar) {
  // 257 = aa (not yet defined when read); the clear frees it, and the next code makes 257 its
  // own parent (257 + b), so 257 never ends.
  DecodeRun run;
  run.Run(1, ShrinkWriter().Literals("a").Code(257).Clear().Literals("b").Code(257).Bytes(), 100);
  EXPECT_EQ(run.output, ToBytes("aaab"));
  EXPECT_EQ(run.shown, std::vector<std::string>{"Stack overflow"});
  ASSERT_EQ(run.host.writes.size(), 1u);
  EXPECT_EQ(run.host.writes[0].count, 4);
}

TEST(UnshrinkTest, OutputStopsAtTheDeclaredSize) {
  DecodeRun run;
  run.Run(1, ShrinkWriter().Literals("a").Code(257).Code(258).Code(259).Bytes(), 5);
  EXPECT_EQ(run.output, ToBytes("aaaaa"));
  EXPECT_TRUE(run.shown.empty());
}

TEST(UnshrinkTest, CancelledRunOnlyReportsAndStops) {
  DecodeRun run;
  run.host.cancel = true;
  run.Run(1, ShrinkWriter().Literals("abc").Bytes(), 3);
  EXPECT_TRUE(run.output.empty());
  EXPECT_TRUE(run.shown.empty());
  // The first read already fails; the cancelled run only reports.
  EXPECT_EQ(run.host.ErrorCodes(), std::vector<int32_t>{kUserCanceled});
}

TEST(UnshrinkTest, AFullDiskIsShownOnceAndEndsTheEntry) {
  ShrinkWriter w;
  w.Literals("a");
  for (uint32_t code = 257; code <= 600; ++code) {
    if (code == 512) w.Wider();
    w.Code(code);  // each one a longer run of a
  }
  DecodeRun run;
  run.sink.capacity = 100;  // ENOSPC after 100 bytes
  run.Run(1, w.Bytes(), 40000);
  EXPECT_EQ(run.shown, std::vector<std::string>{"Disk full"});
  EXPECT_EQ(run.host.ErrorCodes(), std::vector<int32_t>{kDiskFull});
  EXPECT_EQ(run.finalRaise, "");  // the buffer in hand is not tried again
  EXPECT_EQ(run.host.writes.size(), 1u);
  EXPECT_EQ(run.output.size(), 100u);
}

TEST(UnshrinkTest, AFailedFinalWriteLeavesDecodeByteCodedEntry) {
  DecodeRun run;
  run.sink.capacity = 0;
  run.sink.error = EIO;
  run.Run(1, ShrinkWriter().Literals("abc").Bytes(), 3);
  EXPECT_TRUE(run.shown.empty());
  // The short write reports, the flush raises.
  EXPECT_EQ(run.host.ErrorCodes(), (std::vector<int32_t>{kErrorWritingFile, kErrorWritingFile}));
  EXPECT_EQ(run.finalRaise, "Error writing to file");
}

}  // namespace
}  // namespace velmaret
