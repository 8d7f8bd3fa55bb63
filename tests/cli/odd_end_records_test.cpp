// Archives whose end record says that they hold nothing, or says it oddly: empty archives,
// disk numbers of a single file that disagree, Zip64 records behind leading junk.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::ZipBuilder;

// Each test writes an archive into a fresh temporary folder, runs the command-line program there
// through a shell and compares its output and exit code exactly. Cli changes into that folder
// first, so messages name the archive as plain a.zip and a relative output folder lands beside it.
// The archives are built in memory, joined with Concat, patched at one byte or read from fixtures.
// The first table must end in a refusal, the second in a complete read.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

test::CommandResult Cli(const test::TempDir& dir, const std::string& args) {
  return test::RunCommand("cd " + test::ShellQuote(dir.Path()) + " && " +
                          test::ShellQuote(test::CliPath()) + " " + args);
}

TEST(OddEndRecordsTest, AnArchiveWhoseDirectoryListsNothingSaysSo) {
  // In the last case these two entries precede the empty end record, yet the expected answer is
  // the same as for an empty archive: the record at the very end counts.
  const Bytes two = ZipBuilder().Add("a", "1").Add("b", "2").Build();
  struct Case {
    std::string what;
    Bytes archive;
  } cases[] = {
      {"a 22-byte empty archive", ZipBuilder().Build()},
      {"an end record with a comment longer than it says",
       test::ReadFile(test::FixturePath("peers/zip2/comment_garbage.zip"))},
      {"an end record with a misaligned comment",
       test::ReadFile(test::FixturePath("peers/zip2/misaligned_comment.zip"))},
      {"an empty end record appended to an archive", Concat(two, ZipBuilder().Build())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteFile(dir / "a.zip", c.archive);
    for (const std::string command : {"list", "test", "extract -d out"}) {
      SCOPED_TRACE(command);
      const test::CommandResult r = Cli(dir, command + " a.zip");
      EXPECT_EQ(r.err, "velmaret-cli: a.zip: the archive holds no entries\n");
      EXPECT_EQ(r.exitCode, 1);
    }
    // The extract run named out as its folder, so a refusal must come before the folder is
    // created.
    EXPECT_FALSE(test::PathExists(dir / "out"));
    EXPECT_EQ(Cli(dir, "type -l a.zip").out,
              "a.zip: ZIP archive, empty: its end record lists no entries (records found: end "
              "record)\n");
  }
}

TEST(OddEndRecordsTest, OffsetsAreReadWhereTheyLeadWhateverTheDisksSay) {
  struct Case {
    std::string what;
    Bytes archive;
    std::string out;
  };
  Bytes laterDisk = ZipBuilder().Add("a", "1").Add("b", "2").Build();
  // Without a comment the end record is the last 22 bytes. The disk number of the directory
  // follows the 4-byte signature and the 2-byte number of this disk, hence 6; its low byte comes
  // first, so the field reads 1.
  laterDisk[laterDisk.size() - 22 + 6] = 1;  // the directory on disk 1 of a file that is disk 0
  const Case cases[] = {
      {"the directory's disk above this disk", laterDisk, "OK a\nOK b\n2 tested, 0 failed\n"},
      {"Zip64 records after leading junk",
       test::ReadFile(test::FixturePath("peers/zip2/zip64_demo.zip")),
       "OK -\n1 tested, 0 failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteFile(dir / "a.zip", c.archive);
    const test::CommandResult r = Cli(dir, "test a.zip");
    EXPECT_EQ(r.out, c.out);
    // Read through its directory: no word of a scan.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
  }
}

}  // namespace
}  // namespace velmaret
