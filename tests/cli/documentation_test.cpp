// The manual pages and the shell completion: well-formed, complete, and installed.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RunCommand;
using test::ShellQuote;

std::string SourcePath(const std::string& relative) {
  return std::string(VELMARET_SOURCE_DIR) + "/" + relative;
}

TEST(ManualPages, FormatWithoutWarnings) {
  for (const char* page : {"man/velmaret-cli.1", "man/velmaret.1"}) {
    // -ww turns on every groff warning and -z drops the formatted page, so what is left on
    // standard error is complaints only.
    test::CommandResult r = RunCommand("groff -man -Tutf8 -ww -z " + ShellQuote(SourcePath(page)));
    EXPECT_EQ(r.exitCode, 0) << page << ": groff is needed";
    EXPECT_EQ(r.err, "") << page;
  }
}

TEST(ManualPages, NameEveryOptionThatTheHelpShows) {
  // -P-cbou hands the terminal driver options that leave out colour and overstriking. Without
  // them, escape codes or backspaces around bold letters would keep the text search below from
  // finding the options.
  test::CommandResult page =
      RunCommand("groff -man -Tutf8 -P-cbou " + ShellQuote(SourcePath("man/velmaret-cli.1")));
  ASSERT_EQ(page.exitCode, 0) << page.err;
  // An option has to follow a space, a comma or the start, so the hyphen inside a word is not
  // taken for one. Group 2 leaves that character out: "-o, --output=DIR" would give -o and
  // --output.
  const std::regex option(R"((^|[ ,])(--?[a-z][a-z-]*))");
  // The empty string asks for the general help. The trailing space keeps each command apart from
  // --help.
  for (const char* command :
       {"", "jad ", "extract ", "list ", "test ", "type ", "check ", "sign ", "certs ", "serve "}) {
    test::CommandResult help = RunCommand(ShellQuote(test::CliPath()) + " " + command + "--help");
    ASSERT_EQ(help.exitCode, 0);
    std::set<std::string> options;
    for (std::sregex_iterator m(help.out.begin(), help.out.end(), option), end; m != end; ++m)
      options.insert((*m)[2]);
    EXPECT_FALSE(options.empty()) << command;
    for (const std::string& o : options)
      EXPECT_NE(page.out.find(o), std::string::npos) << command << "--help shows " << o;
  }
}

// What the completion offers for a command line whose last word is being typed.
std::string Complete(const std::string& words, const std::string& folder) {
  // The script does what bash does on a Tab: it fills COMP_WORDS, points COMP_CWORD at the last
  // word, calls the function that "complete -p" names after -F, and prints COMPREPLY one entry per
  // line. For "velmaret-cli jad --k" there are three words and COMP_CWORD is 2. The words go in
  // unquoted, so bash splits them at spaces.
  std::string script = "source " + ShellQuote(SourcePath("completion/velmaret-cli.bash")) +
                       "; COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                       "$(complete -p velmaret-cli | sed 's/.*-F \\([^ ]*\\).*/\\1/'); " +
                       "printf '%s\\n' \"${COMPREPLY[@]}\"";
  test::CommandResult r =
      RunCommand("cd " + ShellQuote(folder) + " && bash -c " + ShellQuote(script));
  EXPECT_EQ(r.err, "") << words;
  return r.out;
}

TEST(BashCompletion, CompletesCommandsOptionsAndFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "game.jar", std::string("x"));
  RunCommand("mkdir " + ShellQuote(dir / "out"));
  struct Row {
    std::string words;
    std::string offered;
  };
  const Row rows[] = {
      {"velmaret-cli ex", "extract\n"},
      {"velmaret-cli ga", "game.jar\n"},  // a bare JAR means jad
      {"velmaret-cli jad --k", "--keep-going\n"},
      {"velmaret-cli list --t", "--tsv\n"},
      {"velmaret-cli test --a", "--archives\n"},
      {"velmaret-cli extract --no-o", "--no-overwrite\n--no-oem\n"},
      {"velmaret-cli type -", "-l\n-h\n--help\n--\n"},
      {"velmaret-cli extract --date s", "sys\n"},
      {"velmaret-cli extract -d o", "out\n"},
      {"velmaret-cli test g", "game.jar\n"},
      {"velmaret-cli serve --l", "--listen\n"},
      {"velmaret-cli serve --listen 0", "0.0.0.0:8080\n"},
      {"velmaret-cli si", "sign\n"},
      {"velmaret-cli sign --pa", "--password-file\n"},
      {"velmaret-cli check --device MIDP-1", "MIDP-1.0,CLDC-1.0\n"},
      {"velmaret-cli check --t", "--trust\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(Complete(row.words, dir.Path()), row.offered) << row.words;
}

TEST(Installation, PutsTheManualPagesAndTheCompletionInPlace) {
  // cmake --install copies what is already built, so the build must be finished before this test.
  // The temporary prefix keeps the system's own folders out of it.
  test::TempDir prefix;
  test::CommandResult r = RunCommand("cmake --install " + ShellQuote(VELMARET_BINARY_DIR) +
                                     " --prefix " + ShellQuote(prefix.Path()));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(test::PathExists(prefix / "share/man/man1/velmaret-cli.1"));
  EXPECT_TRUE(test::PathExists(prefix / "share/bash-completion/completions/velmaret-cli"));
  EXPECT_TRUE(test::PathExists(prefix / "bin/velmaret-cli"));
}

}  // namespace
}  // namespace velmaret
