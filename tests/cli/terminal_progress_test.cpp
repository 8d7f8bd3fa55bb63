// The progress line, which is shown only on a terminal: the commands run under script(1), which
// gives them one (standard output and standard error both go to it).
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::ShellQuote;

test::CommandResult OnTerminal(const test::TempDir& dir, const std::string& args) {
  std::string command =
      "cd " + ShellQuote(dir.Path()) + " && " + ShellQuote(test::CliPath()) + " " + args;
  return test::RunCommand("script -qec " + ShellQuote(command) + " /dev/null");
}

const std::string kClear = "\r\x1b[K";

TEST(TerminalProgress, ShowsJarsDoneOfAllAndClearsItBeforeEveryOtherLine) {
  test::TempDir dir;
  test::Bytes jar = test::InstallableJar();
  test::RunCommand("mkdir " + ShellQuote(dir / "lib"));
  test::WriteFile(dir / "lib/a.jar", jar);
  test::WriteFile(dir / "lib/b.jar", jar);
  test::CommandResult r = OnTerminal(dir, "jad -k -j2 lib");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "lib/a.jad\r\n" + kClear + "1/2" + kClear + "lib/b.jad\r\n" + kClear + "2/2" +
                       kClear + "2 written, 0 failed\r\n");
  // -q shows no progress either.
  r = OnTerminal(dir, "jad -q lib");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
}

TEST(TerminalProgress, ShowsThePercentOfTheArchiveWhileEntriesAreDecoded) {
  test::TempDir dir;
  test::WriteFile(dir / "a.zip", test::ZipBuilder()
                                     .Add("x.bin", std::string(300000, 'x'), 8)
                                     .Add("y.bin", std::string(300000, 'y'), 8)
                                     .Build());
  test::CommandResult r = OnTerminal(dir, "test a.zip");
  EXPECT_EQ(r.exitCode, 0);
  // The line rises to 100% and is gone before each entry's line; on a terminal each line of
  // standard output comes out when it is complete, so the first is shown before the second
  // entry's progress.
  size_t first = r.out.find(kClear + "OK x.bin\r\n" + kClear);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("%", first), std::string::npos) << r.out;
  ASSERT_NE(r.out.find(kClear + "100%" + kClear + "OK y.bin\r\n2 tested, 0 failed\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.rfind(kClear, 0), 0u);
}

}  // namespace
}  // namespace velmaret
