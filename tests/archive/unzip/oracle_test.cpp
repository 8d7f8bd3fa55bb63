// Extraction compared with Info-ZIP unzip on archives made by other tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <map>
#include <sstream>

#include "archive/unzip/extraction_support.h"
#include "platform/file_system.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// Runs a shell command that must succeed (a missing tool fails the test).
void MustRun(const std::string& command) {
  // ASSERT_EQ returns from this helper only. The test is then marked failed, but the caller still
  // goes on to its next statement.
  test::CommandResult r = RunCommand(command);
  ASSERT_EQ(r.exitCode, 0) << command << "\n" << r.err;
}

// A source tree with text, incompressible and empty files, deep and empty folders.
void MakeSourceTree(const std::string& root) {
  ForceDirectories(root + "/bin");
  ForceDirectories(root + "/deep/a/b/c");
  ForceDirectories(root + "/emptydir");
  std::string text;
  // The numbers run 0, 919, 838 and so on, and repeat every 1000 lines, so the text compresses
  // well. The largest product, 39999 * 7919, still fits an int.
  for (int i = 0; i < 40000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  test::WriteFile(root + "/big.txt", text);
  Bytes random(200000);
  uint32_t seed = 12345;
  for (uint8_t& b : random) {
    // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same bytes on every run.
    // The first step yields 3554416254; shifted right by 23 that is 423, and the cast keeps the
    // low eight bits, 167.
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 23);
  }
  test::WriteFile(root + "/bin/random.dat", random);
  test::WriteFile(root + "/bin/empty.dat", "");
  test::WriteFile(root + "/deep/a/b/c/leaf.txt", "leaf\n");
  test::WriteFile(root + "/readme.txt", "Velmaret test tree\n");
}

// name -> DOS date-time of every entry, as Python's zipfile reads the central directory.
std::map<std::string, uint32_t> EntryDates(const std::string& archive) {
  test::CommandResult r = RunCommand(
      "python3 -c 'import sys,zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist(): print(*i.date_time, i.filename)' " +
      ShellQuote(archive));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, uint32_t> dates;
  std::istringstream in(r.out);
  int y, mo, d, h, mi, s;
  std::string name;
  // The six numbers leave the space before the name unread, so getline takes it with the name and
  // substr(1) drops it. Reading the rest of the line keeps names that contain spaces whole. If a
  // name occurs twice, the later entry's date wins.
  while (in >> y >> mo >> d >> h >> mi >> s && std::getline(in, name))
    dates[name.substr(1)] = test::DosDateTime(y, mo, d, h, mi, s);
  return dates;
}

// Extracts with unzip and with the component (folder entries created) and compares the trees,
// the contents, and each file's modification time with its entry's DOS date-time.
// datesFrom names the archive whose directory tells the dates (the archive itself by default).
void ExpectSameAsUnzip(const std::string& archive, const std::string& unzipArchive = "",
                       int32_t expectedReports = 0) {
  TempDir theirs;
  // A second archive is needed when the tested one has no central directory, as both unzip and
  // EntryDates work from the directory.
  const std::string reference = unzipArchive.empty() ? archive : unzipArchive;
  test::CommandResult r =
      RunCommand("unzip -o -q " + ShellQuote(reference) + " -d " + ShellQuote(theirs.Path()));
  ASSERT_LE(r.exitCode, 1) << r.err;  // 1: warnings only (such as a prefix)

  test::Extraction ours;
  ours.unZip.SetCreateStoredDirs(true);
  int32_t count = ours.RunOn(archive);
  EXPECT_EQ(static_cast<int32_t>(ours.reports.size()), expectedReports)
      << archive << ": first code " << (ours.reports.empty() ? 0 : ours.reports[0].code);

  std::vector<std::string> want = test::ListFiles(theirs.Path());
  std::vector<std::string> got = test::ListFiles(ours.Out());
  EXPECT_EQ(got, want) << archive;
  std::map<std::string, uint32_t> dates = EntryDates(reference);
  int files = 0;
  for (const std::string& rel : want) {
    // Folders are listed with a trailing slash. They have no content to compare, and their times
    // are not checked.
    if (rel.back() == '/') continue;
    ++files;
    ASSERT_TRUE(test::PathExists(ours.Out(rel))) << rel;
    EXPECT_EQ(test::ReadFile(ours.Out(rel)), test::ReadFile(theirs / rel))
        << archive << ": " << rel;
    // Looked up with count first, because dates[rel] would insert a zero date for a missing name
    // and hide the real cause of the mismatch.
    ASSERT_TRUE(dates.count(rel)) << rel;
    // The expected time comes from the entry's DOS date and not from the file unzip wrote, since
    // unzip can restore a finer time from an extra field, while DOS times move in steps of two
    // seconds.
    EXPECT_EQ(test::MTimeOf(ours.Out(rel)), test::DosToTime(dates[rel])) << rel;
  }
  EXPECT_GE(count, files) << archive;  // folder entries without the folder attribute count too
}

// Each test gets a new fixture object, and so its own folder and source tree. The members are
// initialised in the order declared: work must come before src, and src before cdSrc. Archives are
// written beside src, not inside it, so that no archive packs itself or an earlier one.
class OracleTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeSourceTree(src); }
  std::string Archive(const std::string& name) const { return work / name; }
  TempDir work;
  std::string src = work / "src";
  const std::string cdSrc = "cd " + ShellQuote(src) + " && ";
};

// One tree is packed four ways: deflated, stored (-0), with Zip64 fields forced (-fz) though the
// files are far too small to need them, and through a pipe.
TEST_F(OracleTest, InfoZipArchives) {
  MustRun(cdSrc + "zip -q -r " + ShellQuote(Archive("plain.zip")) + " .");
  ExpectSameAsUnzip(Archive("plain.zip"));
  MustRun(cdSrc + "zip -q -r -0 " + ShellQuote(Archive("stored.zip")) + " .");
  ExpectSameAsUnzip(Archive("stored.zip"));
  MustRun(cdSrc + "zip -q -r -fz " + ShellQuote(Archive("zip64.zip")) + " .");
  ExpectSameAsUnzip(Archive("zip64.zip"));
  // Written to a pipe: sizes and CRCs follow the data in descriptors.
  MustRun(cdSrc + "zip -q -r - . | cat > " + ShellQuote(Archive("piped.zip")));
  ExpectSameAsUnzip(Archive("piped.zip"));
}

TEST_F(OracleTest, PythonZipfileArchives) {
  // The script takes the source tree, a mode and an output path. Walking and sorting give a stable
  // entry order, and normpath turns "./readme.txt" into "readme.txt", the form in which
  // ExpectSameAsUnzip looks names up. The zip64 mode goes through z.open because ZipFile.write has
  // no force_zip64 argument.
  const std::string script =
      "import os,sys,zipfile\n"
      "out = sys.stdout.buffer if sys.argv[2] == 'pipe' else open(sys.argv[3], 'wb')\n"
      "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
      "for root, dirs, files in sorted(os.walk(sys.argv[1])):\n"
      "  rel = os.path.relpath(root, sys.argv[1])\n"
      "  if rel != '.': z.write(root, rel + '/')\n"
      "  for f in sorted(files):\n"
      "    p = os.path.join(root, f); a = os.path.normpath(os.path.join(rel, f))\n"
      "    if sys.argv[2] == 'zip64':\n"
      "      with open(p, 'rb') as i, z.open(zipfile.ZipInfo.from_file(p, a), 'w', "
      "force_zip64=True) as o: o.write(i.read())\n"
      "    else: z.write(p, a)\n"
      "z.close()\n";
  test::WriteFile(work / "make.py", script);
  const std::string py = "python3 " + ShellQuote(work / "make.py") + " " + ShellQuote(src);
  MustRun(py + " file " + ShellQuote(Archive("py.zip")));
  ExpectSameAsUnzip(Archive("py.zip"));
  MustRun(py + " zip64 " + ShellQuote(Archive("py64.zip")));
  ExpectSameAsUnzip(Archive("py64.zip"));
  // The "-" only fills the third argument: in this mode the script writes to standard output and
  // never opens that path.
  MustRun(py + " pipe - > " + ShellQuote(Archive("pypipe.zip")));
  ExpectSameAsUnzip(Archive("pypipe.zip"));
}

TEST_F(OracleTest, SevenZipBsdtarAndJarArchives) {
  MustRun(cdSrc + "7z a -tzip -bd -bso0 -bsp0 " + ShellQuote(Archive("7z.zip")) + " .");
  ExpectSameAsUnzip(Archive("7z.zip"));
  // The top-level items are named one by one because packing "." would put "./" before the entry
  // names, which the date lookup would then miss. An item added to MakeSourceTree must be added
  // here to be covered.
  MustRun(cdSrc + "bsdtar --format zip -cf " + ShellQuote(Archive("bsd.zip")) +
          " big.txt bin deep emptydir readme.txt");
  ExpectSameAsUnzip(Archive("bsd.zip"));
  // Stored data has no end mark of its own, unlike a deflate stream.
  MustRun(cdSrc +
          "bsdtar --format zip --options zip:compression=store -cf - big.txt bin deep "
          "emptydir readme.txt | cat > " +
          ShellQuote(Archive("bsdpipe.zip")));
  ExpectSameAsUnzip(Archive("bsdpipe.zip"));
  // The jar tool adds a manifest that is not in the source tree. This does no harm, as both sides
  // of the comparison are extracted from the archive.
  MustRun("jar cf " + ShellQuote(Archive("j.jar")) + " -C " + ShellQuote(src) + " .");
  ExpectSameAsUnzip(Archive("j.jar"));
}

TEST_F(OracleTest, PrefixedArchives) {
  MustRun(cdSrc + "zip -q -r " + ShellQuote(Archive("plain.zip")) + " .");
  // A 100-byte stub before an archive whose offsets do not count it.
  test::WriteFile(work / "stub", std::string(100, 'S'));
  // The first local header is recorded at offset 0 but now lies at 100, and every other recorded
  // offset is short by the same 100. unzip warns about this and exits with 1, which
  // ExpectSameAsUnzip accepts.
  MustRun("cat " + ShellQuote(work / "stub") + " " + ShellQuote(Archive("plain.zip")) + " > " +
          ShellQuote(Archive("prefixed.zip")));
  ExpectSameAsUnzip(Archive("prefixed.zip"));
  // The same with offsets adjusted by zip -A.
  MustRun("cp " + ShellQuote(Archive("prefixed.zip")) + " " + ShellQuote(Archive("adjusted.zip")) +
          " && zip -q -A " + ShellQuote(Archive("adjusted.zip")));
  ExpectSameAsUnzip(Archive("adjusted.zip"));
}

TEST_F(OracleTest, ArchiveWithoutCentralDirectoryIsReadByItsLocalHeaders) {
  // Seekable output, data descriptors from a pipe (Info-ZIP, stored bsdtar) and a JAR, each cut at
  // its first central header.
  const std::string makers[] = {
      cdSrc + "zip -q -r ../made.zip .",
      cdSrc + "zip -q -r - . | cat > ../made.zip",
      cdSrc +
          "bsdtar --format zip --options zip:compression=store -cf - big.txt bin deep | "
          "cat > ../made.zip",
      "jar cf " + ShellQuote(work / "made.zip") + " -C " + ShellQuote(src) + " .",
  };
  for (const std::string& make : makers) {
    SCOPED_TRACE(make);
    // zip adds to an archive that already exists, so a leftover from another maker could mix into
    // the new one. On the first pass there is nothing to remove, and the result is ignored.
    std::remove(Archive("made.zip").c_str());
    MustRun(make);
    Bytes whole = test::ReadFile(Archive("made.zip"));
    const uint8_t sig[] = {'P', 'K', 1, 2};
    // Takes the first match, so these four bytes must not occur in the entry data ahead of the
    // directory.
    auto at = std::search(whole.begin(), whole.end(), sig, sig + 4);
    ASSERT_NE(at, whole.end());
    // Keeps the local headers and data only; the central directory and the end record after it are
    // both dropped.
    test::WriteFile(Archive("headless.zip"), Bytes(whole.begin(), at));
    ExpectSameAsUnzip(Archive("headless.zip"), Archive("made.zip"));
  }
}

TEST(RealJarsTest, ExtractLikeUnzip) {
  // Only the folder is quoted, so the shell still expands the pattern. With no match ls fails, and
  // the test stops at the exit code.
  test::CommandResult list =
      RunCommand("ls " + ShellQuote(test::FixturePath("real-jars")) + "/*/*.jar");
  ASSERT_EQ(list.exitCode, 0);
  std::istringstream in(list.out);
  std::string jar;
  int jars = 0;
  while (std::getline(in, jar)) {
    SCOPED_TRACE(jar);
    ExpectSameAsUnzip(jar);
    ++jars;
  }
  // Catches a jar that has gone missing from the fixtures; the number must change when jars are
  // added or removed.
  EXPECT_EQ(jars, 19);
}

}  // namespace
}  // namespace velmaret

namespace velmaret {
namespace {

TEST(SplitArchiveTest, OnlyTheEntriesOfTheLastVolumeCanBeRead) {
  TempDir work;
  ForceDirectories(work / "src/d");
  Bytes random(150000);
  uint32_t seed = 7;
  for (uint8_t& b : random) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23);
  test::WriteFile(work / "src/a_random.bin", random);
  test::WriteFile(work / "src/d/z.txt", "on the last volume");
  // The order of the arguments matters. The 150000 random bytes don't compress, so they fill two
  // volumes of 65536 bytes and run about 19000 bytes into a third. The small file packed after
  // them therefore lies wholly on the last volume, split.zip.
  MustRun("cd " + ShellQuote(work / "src") + " && zip -q -r -s 64k ../split.zip a_random.bin d");
  test::Extraction x;
  EXPECT_EQ(x.RunOn(work / "split.zip"), 1);
  EXPECT_EQ(x.unZip.ArcType(), TArcType::atZipMV);
  // Must be an ASSERT, since the next line reads reports[0].
  ASSERT_EQ(x.Codes(), std::vector<int32_t>{kNotAccessible});
  EXPECT_EQ(x.reports[0].fileName, "a_random.bin");
  EXPECT_EQ(x.Content("d/z.txt"), "on the last volume");
  // The unreadable entry must not leave even a partial file behind.
  EXPECT_FALSE(test::PathExists(x.Out("a_random.bin")));
}

}  // namespace
}  // namespace velmaret
