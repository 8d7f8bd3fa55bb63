// velmaret-cli test prints the same and ends with the same status on every fixture with ISA-L's
// road as with zlib's alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.h"

namespace velmaret {
namespace {

TEST(InflateRoadsCliTest, TestGivesTheSameLinesAndStatusOnEveryFixture) {
  auto run = [](const std::string& road) {
    return test::RunCommand(
        "find " + test::ShellQuote(test::FixturePath("")) + " -type f | LC_ALL=C sort | " +
        "while read -r f; do echo \"== $f\"; VELMARET_INFLATE=" + road + " " +
        test::ShellQuote(test::CliPath()) + " test \"$f\" 2>&1; echo \"exit $?\"; done");
  };
  test::CommandResult fast = run("isal"), zlib = run("zlib");
  ASSERT_EQ(fast.exitCode, 0) << fast.err;
  EXPECT_GT(std::count(fast.out.begin(), fast.out.end(), '='), 1000);
  EXPECT_EQ(fast.out, zlib.out);
}

}  // namespace
}  // namespace velmaret
