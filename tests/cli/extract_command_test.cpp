/*
 * Runs the built program's extract command on small archives made on the spot and compares
 * standard output, standard error, the exit status and the files left behind. The fixture gives
 * each of its tests a temporary folder, which is also the working directory, so the expected
 * messages hold relative paths. WriteArchive has to come before a Cli call that reads a.zip. The
 * last test works without the fixture and measures the command against unzip on a real JAR.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::ZipBuilder;

class ExtractCommandTest : public ::testing::Test {
 protected:
  // args reach the shell as written, so patterns need their own quotes: without them the shell
  // could expand *.txt before the program saw it.
  test::CommandResult Cli(const std::string& args) {
    return RunCommand("cd " + ShellQuote(dir.Path()) + " && " + ShellQuote(test::CliPath()) +
                      " extract " + args);
  }
  void WriteArchive(const test::Bytes& bytes) { test::WriteFile(dir / "a.zip", bytes); }
  TempDir dir;
};

// sub has no entry of its own, so extracting sub/y.txt has to make the folder. Method 8 stores
// that file deflated, which puts decompression on the path too.
TEST_F(ExtractCommandTest, ExtractsEverythingIntoTheCurrentFolderByDefault) {
  WriteArchive(ZipBuilder().Add("x.txt", "x").Add("sub/y.txt", "yy", 8).Build());
  test::CommandResult r = Cli("a.zip");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "2 extracted\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "sub/y.txt")), "yy");
}

TEST_F(ExtractCommandTest, OptionsSelectAndPlaceTheEntries) {
  WriteArchive(ZipBuilder()
                   .Add("top.txt", "t")
                   .Add("a/one.txt", "1")
                   .Add("a/two.log", "2")
                   .Add("b/three.txt", "3")
                   .Add("b/empty/", "")
                   .Build());
  struct Case {
    std::string args;
    std::vector<std::string> files;
  };
  // In the second case a/one.txt is excluded and a/two.log not matched, so a/ is not made at all.
  // The empty folder b/empty/ appears only with --dirs.
  const Case cases[] = {
      {"-d out a.zip", {"a/", "a/one.txt", "a/two.log", "b/", "b/three.txt", "top.txt"}},
      {"-d out a.zip '*.txt' -x '*one*'", {"b/", "b/three.txt", "top.txt"}},
      {"-d out --no-recurse a.zip '*.txt'", {"top.txt"}},
      {"-d out --flat a.zip", {"one.txt", "three.txt", "top.txt", "two.log"}},
      {"-d out --dirs a.zip -x 'a/*'", {"b/", "b/empty/", "b/three.txt", "top.txt"}},
      {"-d out --skip a.zip", {}},
  };
  for (const Case& c : cases) {
    RunCommand("rm -rf " + ShellQuote(dir / "out"));
    test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(test::ListFiles(dir / "out"), c.files) << c.args;
  }
}

TEST_F(ExtractCommandTest, ReportsGoToStderrAndSetTheExitStatus) {
  test::ZipEntry bad;
  bad.name = "a.txt";
  bad.data = test::ToBytes("content");
  // A wrong checksum does not take the entry out of the count: both are reported as extracted, and
  // only the message and the status tell of the fault.
  bad.crc = 1234;
  WriteArchive(ZipBuilder().Add(bad).Add("b.txt", "fine").Build());
  test::CommandResult r = Cli("-d out a.zip");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "velmaret-cli: 25151 File fails CRC check: out/a.txt\n");
  EXPECT_EQ(r.out, "2 extracted\n");

  r = Cli("missing.zip");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "velmaret-cli: 25192 File not found: missing.zip\n");
  EXPECT_EQ(r.out, "0 extracted\n");
}

TEST_F(ExtractCommandTest, AnOutputThatCannotBeMadeSaysWhyOnce) {
  WriteArchive(ZipBuilder().Add("a.txt", "a").Add("d/b.txt", "b").Build());
  // A folder the ordinary user may not write in.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  // Mode 0555 lets the user enter out but create nothing in it, so the file a.txt and the folder d
  // both fail.
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0555), 0);
  // The program is run from a copy there: the build folder may be closed to that user.
  test::WriteFile(dir / "cli", test::ReadFile(test::CliPath()));
  ASSERT_EQ(chmod((dir / "cli").c_str(), 0755), 0);
  // Root passes permission checks, so the call runs as another user. The callback hands back only
  // the exit status, which is why both streams go to files.
  const int status = test::RunAsOrdinaryUser([&] {
    return RunCommand("cd " + ShellQuote(dir.Path()) +
                      " && ./cli extract -d out a.zip >res.out 2>res.err")
        .exitCode;
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "res.err")),
            "velmaret-cli: 25235 Error opening file: out/a.txt (Permission denied)\n"
            "velmaret-cli: 25235 Error opening file: out/d/b.txt (Permission denied)\n");
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "res.out")), "0 extracted\n");
}

TEST_F(ExtractCommandTest, NothingMatchesOnlyWhenNoStoredNameMatched) {
  test::Bytes zip = ZipBuilder().Add("x.txt", "x").Add("a.bin", "a").Add("b.bin", "b").Build();
  // b.bin's local header is gone: the entry is reported and left out.
  const size_t bAt = 2 * 30 + 5 + 1 + 5 + 1;
  // Checks the sum above before the byte is changed: a local header is 30 bytes, then come name
  // and data. x.txt takes 30 + 5 + 1 = 36 bytes and a.bin as many, so b.bin starts at 72.
  ASSERT_EQ(zip[bAt], 'P');
  zip[bAt] = 'Q';
  WriteArchive(zip);
  const std::string bad = "velmaret-cli: 25115 Bad offset to local header: b.bin\n";
  // In the first case -x drops a.bin, yet it matched a stored name, so nothing is called
  // unmatched. The damaged b.bin is reported only when it is selected: the third case excludes it
  // with *.bin, which leaves the line about nothing.txt alone.
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {"-d out -x a.bin a.zip '*.txt' a.bin", ""},
      {"-d out a.zip x.txt b.bin", bad},
      {"-d out -x '*.bin' a.zip x.txt '*.bin' nothing.txt",
       "velmaret-cli: nothing matches nothing.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exitCode, c.err.empty() ? 0 : 1);
  }
}

// The entry is named full, so -d /dev sends it to /dev/full, the Linux device on which writes fail
// for want of space. The failed file is not counted.
TEST_F(ExtractCommandTest, FullDiskPrintsTheMessageBoxAndCountsZero) {
  WriteArchive(ZipBuilder().Add("full", "some bytes").Build());
  test::CommandResult r = Cli("-d /dev a.zip");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "velmaret-cli: 25160 Disk full: /dev/full (from a.zip)\nvelmaret-cli: Disk "
            "full\nvelmaret-cli: 25151 File fails CRC check: /dev/full\n");
  EXPECT_EQ(r.out, "0 extracted\n");
}

TEST_F(ExtractCommandTest, WritesToStandardOutputOrLeavesExistingFilesAsAsked) {
  test::ZipEntry bad = test::TextEntry("bad.txt", "content");
  bad.crc = 1234;
  WriteArchive(ZipBuilder().Add("x.txt", "x").Add("sub/y.txt", "yy", 8).Add(bad).Build());
  test::WriteFile(dir / "flat.zip",
                  ZipBuilder().Add("a/one.txt", "first").Add("b/one.txt", "second").Build());
  struct Case {
    std::string args;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> files;  // below out/, after the call
  };
  // This file is put back with the text "old" before each case, which is why x.txt stands in every
  // list.
  const std::string old = "out/x.txt";
  const Case cases[] = {
      // -p: the bytes alone on standard output, reports on standard error
      {"-p a.zip '*.txt' -x bad.txt", "xyy", "", 0, {"x.txt"}},
      {"-p a.zip bad.txt",
       "content",
       "velmaret-cli: 25151 File fails CRC check: bad.txt\n",
       1,
       {"x.txt"}},
      // -n leaves the file that is there and counts it; -o, the default, replaces it
      {"-n -d out a.zip x.txt",
       "0 extracted\n1 not overwritten: already there (-n)\n",
       "",
       0,
       {"x.txt"}},
      {"-n -o -d out a.zip x.txt", "1 extracted\n", "", 0, {"x.txt"}},
      // --flat: a second entry of the same name is reported, not written over the first
      {"--flat -d out flat.zip",
       "1 extracted\n",
       "velmaret-cli: b/one.txt: not extracted: a/one.txt took the name one.txt (--flat)\n",
       1,
       {"one.txt", "x.txt"}},
      {"--skip -d nowhere a.zip",
       "0 extracted\n",
       "velmaret-cli: nothing written: --skip\n",
       0,
       {"x.txt"}},
  };
  for (const Case& c : cases) {
    RunCommand("rm -rf " + ShellQuote(dir / "out") + " && mkdir " + ShellQuote(dir / "out"));
    test::WriteFile(dir / old, "old");
    test::CommandResult r = Cli(c.args);
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.exitCode, c.status) << c.args;
    EXPECT_EQ(test::ListFiles(dir / "out"), c.files) << c.args;
  }
  EXPECT_FALSE(test::PathExists(dir / "nowhere"));
  // The loop compares names only, and the text shows whether a file was written over. Its last
  // case was --skip, so "old" must still be there, and the -n call below must keep it too.
  EXPECT_EQ(test::ToString(test::ReadFile(dir / old)), "old");
  Cli("-n -d out a.zip x.txt");
  EXPECT_EQ(test::ToString(test::ReadFile(dir / old)), "old");
  // The last case left out without a one.txt, so the first entry finds its name free and the
  // second must not replace it.
  Cli("--flat -d out flat.zip");
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out/one.txt")), "first");
}

TEST(ExtractToStandardOutput, GivesTheBytesThatUnzipGives) {
  std::string jar;
  for (const std::string& f : test::ListFiles(test::FixturePath("real-jars")))
    if (jar.empty() && f.ends_with(".jar")) jar = test::FixturePath("real-jars/" + f);
  ASSERT_FALSE(jar.empty());
  // *.class may take in several entries, so the comparison also covers their order and that
  // nothing is printed between them.
  for (const char* spec : {"META-INF/MANIFEST.MF", "*.class"}) {
    test::CommandResult oracle = RunCommand("unzip -p " + ShellQuote(jar) + " '" + spec + "'");
    ASSERT_EQ(oracle.exitCode, 0) << "unzip is needed: " << oracle.err;
    test::CommandResult r = RunCommand(ShellQuote(test::CliPath()) + " extract -p " +
                                       ShellQuote(jar) + " '" + spec + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, oracle.out) << spec;
  }
}

}  // namespace
}  // namespace velmaret
