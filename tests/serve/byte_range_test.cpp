/*
 * Runs ParseByteRange over a table of header values and file sizes. One readable range gives a
 * part, cut to the end of the file, and a range with no byte inside the file is unsatisfiable. A
 * header that does not parse, or that lists several ranges, gives the whole file.
 */
#include "serve/byte_range.h"

#include <gtest/gtest.h>

namespace velmaret {
namespace {

TEST(ByteRange, ReadsOneRangeAndAnswersTheRestWithTheWholeFile) {
  constexpr auto kWhole = TByteRange::brWhole, kPart = TByteRange::brPart,
                 kOutside = TByteRange::brUnsatisfiable;
  struct Row {
    std::string header;
    int64_t size;
    TByteRange::TKind kind;
    // Both ends are inclusive, so 10 and 19 mean ten bytes. They are compared for parts only; in
    // other rows the zeros are fillers.
    int64_t first, last;
  };
  // With 100 bytes the last offset is 99. "bytes=-10" asks for the final ten, so it starts at 100
  // - 10 = 90, while "bytes=-500" starts at 0. The number with twenty digits does not fit int64_t
  // and counts as unreadable, not as lying past the end.
  const Row rows[] = {
      {"", 100, kWhole, 0, 0},
      {"bytes=0-0", 100, kPart, 0, 0},
      {"bytes=10-19", 100, kPart, 10, 19},
      {" bytes = 10 - 19 ", 100, kWhole, 0, 0},  // "bytes =" is no unit
      {"bytes= 10 - 19", 100, kPart, 10, 19},
      {"bytes=90-", 100, kPart, 90, 99},
      {"bytes=90-500", 100, kPart, 90, 99},
      {"bytes=-10", 100, kPart, 90, 99},
      {"bytes=-500", 100, kPart, 0, 99},
      {"bytes=100-", 100, kOutside, 0, 0},
      {"bytes=100-200", 100, kOutside, 0, 0},
      {"bytes=-0", 100, kOutside, 0, 0},
      {"bytes=0-", 0, kOutside, 0, 0},
      {"bytes=20-10", 100, kWhole, 0, 0},
      {"bytes=0-1,5-6", 100, kWhole, 0, 0},
      {"bytes=a-b", 100, kWhole, 0, 0},
      {"bytes=-", 100, kWhole, 0, 0},
      {"bytes=99999999999999999999-", 100, kWhole, 0, 0},
      {"items=0-1", 100, kWhole, 0, 0},
  };
  for (const Row& row : rows) {
    TByteRange r = ParseByteRange(row.header, row.size);
    EXPECT_EQ(r.kind, row.kind) << row.header;
    if (row.kind == kPart) {
      EXPECT_EQ(r.first, row.first) << row.header;
      EXPECT_EQ(r.last, row.last) << row.header;
    }
  }
}

}  // namespace
}  // namespace velmaret
