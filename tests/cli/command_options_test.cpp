// How every command reads its options: combined short options, values in the same word or the
// next, long options cut short, and "--".
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RunCommand;
using test::ShellQuote;

TEST(CommandOptions, ReadAsGetoptReadsThem) {
  test::TempDir dir;
  const test::Bytes jar = test::InstallableJar();
  test::WriteFile(dir / "a.jar", jar);
  test::WriteFile(dir / "-x.jar", jar);
  RunCommand("mkdir " + ShellQuote(dir / "list"));
  test::WriteFile(dir / "list/b.jar", jar);
  const std::string tsv =
      "137\t137\tstored\t2021-05-03 04:03:00\tbbe5e503\tMETA-INF/MANIFEST.MF\n"
      "4\t4\tstored\t2021-05-03 04:03:00\tb51d571d\tA.class\n";
  auto helpOf = [](const std::string& command) {
    return "Try 'velmaret-cli " + command + (command.empty() ? "" : " ") +
           "--help' for more information.\n";
  };
  struct Row {
    std::string args;
    std::string out;
    std::string err;
    int status;
  };
  const Row rows[] = {
      // short options combine, and a value comes in the same word or the next
      {"jad -kq a.jar b.jar", "",
       "velmaret-cli: b.jar: File not found. (no such file or directory)\n1 written, 1 "
       "failed\n",
       1},
      {"jad -kqj4 a.jar b.jar", "",
       "velmaret-cli: b.jar: File not found. (no such file or directory)\n1 written, 1 "
       "failed\n",
       1},
      {"jad -j 4 -k a.jar", "a.jad\n", "1 written, 0 failed\n", 0},
      // long options cut to a prefix that names only one, with = or the next word
      {"jad --jo=2 --qu a.jar", "", "", 0},
      {"jad --jobs 2 a.jar", "a.jad\n", "", 0},
      {"list --ts a.jar", tsv, "", 0},
      // options after the operands; "--" ends them, for commands and for velmaret-cli itself
      {"list a.jar --tsv", tsv, "", 0},
      {"list --tsv -- -x.jar", tsv, "", 0},
      {"jad -- -x.jar", "-x.jad\n", "", 0},
      {"-- -x.jar", "-x.jad\n", "", 0},
      {"-- list", "list/b.jad\n", "", 0},
      // what is refused, and why
      {"jad -kz a.jar", "", "velmaret-cli: unknown option '-z'\n" + helpOf("jad"), 2},
      {"type -lx a.jar", "", "velmaret-cli: unknown option '-x'\n" + helpOf("type"), 2},
      {"jad --keep-going=yes a.jar", "",
       "velmaret-cli: --keep-going takes no value\n" + helpOf("jad"), 2},
      {"jad -kj", "", "velmaret-cli: -j needs a number of jobs (0: one per core)\n" + helpOf("jad"),
       2},
      {"extract --d a.jar", "",
       "velmaret-cli: option '--d' is ambiguous (--dirs, --date)\n" + helpOf("extract"), 2},
      {"--vers --bogus", "", "velmaret-cli: unknown option '--bogus'\n" + helpOf(""), 2},
      {"check --strict=1 a.jar", "", "velmaret-cli: unknown option '--strict'\n" + helpOf("check"),
       2},
  };
  for (const Row& row : rows) {
    test::CommandResult r = RunCommand("cd " + ShellQuote(dir.Path()) + " && " +
                                       ShellQuote(test::CliPath()) + " " + row.args);
    EXPECT_EQ(r.out, row.out) << row.args;
    EXPECT_EQ(r.err, row.err) << row.args;
    EXPECT_EQ(r.exitCode, row.status) << row.args;
  }
}

}  // namespace
}  // namespace velmaret
