/*
 * Feeds lists of spans, in order, to a fresh TEntrySpans per case and checks which ones it
 * accepts, given those it accepted earlier.
 */
#include "archive/records/entry_spans.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velmaret {
namespace {

TEST(EntrySpansTest, TakesOnlySpansThatOverlapNoneTaken) {
  struct Case {
    const char* what;
    // Start and exclusive end, not a length: after {0, 10} and {30, 40}, {10, 30} fits exactly,
    // while {10, 31} is refused for sharing 30.
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    std::vector<bool> taken;
  } cases[] = {
      {"file order, touching", {{0, 10}, {10, 20}, {20, 30}}, {true, true, true}},
      {"the same span again", {{0, 10}, {10, 20}, {10, 20}}, {true, true, false}},
      {"reaching into the last", {{0, 10}, {10, 20}, {15, 40}}, {true, true, false}},
      {"out of order, in a gap", {{0, 10}, {30, 40}, {10, 30}, {40, 50}}, {true, true, true, true}},
      {"out of order, over a gap's edge",
       {{0, 10}, {30, 40}, {10, 31}, {9, 12}, {41, 45}},
       {true, true, false, false, true}},
      {"inside an earlier one", {{0, 100}, {200, 300}, {50, 60}}, {true, true, false}},
      {"around an earlier one", {{50, 60}, {200, 300}, {0, 100}}, {true, true, false}},
  };
  for (const Case& c : cases) {
    // Must be new for each case: spans kept from the previous one would make a repeated {0, 10}
    // fail.
    TEntrySpans spans;
    std::vector<bool> taken;
    for (const auto& [start, end] : c.spans) taken.push_back(spans.Take(start, end));
    EXPECT_EQ(taken, c.taken) << c.what;
  }
}

}  // namespace
}  // namespace velmaret
