// The command line as a user meets it: calls of velmaret-cli with what each prints on standard
// output and standard error, and its exit status.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::ZipBuilder;
using test::ZipEntry;

// Eight digits with leading zeros, as the CLI prints a CRC-32: Hex(1) gives "00000001", which is
// what the row for the entry with the CRC 1 expects.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Takes the plain text, not the packed bytes, because a ZIP's CRC-32 covers the uncompressed data.
// The same value therefore fits a stored and a deflated entry.
std::string Crc(const std::string& text) { return Hex(test::Crc32Of(test::ToBytes(text))); }

// A list line: size, packed size, method, date and time, CRC-32, name.
std::string ListLine(const std::string& size, const std::string& packed, const std::string& method,
                     const std::string& when, const std::string& crc, const std::string& name) {
  // snprintf cuts a longer line at 511 characters without an error, so a row with a very long name
  // would need a larger buffer.
  char line[512];
  // Sizes are aligned right and the other columns left. An empty argument still fills its column
  // with spaces, so a total line can pass "" for method, date and CRC and keep its last column
  // under the names.
  std::snprintf(line, sizeof line, "%10s %10s  %-9s  %-19s  %-8s  %s\n", size.c_str(),
                packed.c_str(), method.c_str(), when.c_str(), crc.c_str(), name.c_str());
  return line;
}

// 23 bytes, CR and LF included. The rows write that size as a literal, and the offset of the
// central directory counts it too, so a change here means changing both.
const std::string kManifest = "Manifest-Version: 1.0\r\n";
// 18 bytes, a literal in the rows as well.
const std::string kText = "hello hello hello\n";
// No entry in this fixture sets a time of its own, so this one date is expected in each list row.
const std::string kDate = "2021-05-03 04:03:00";

// Each test gets a fixture object of its own, and so a folder of its own with newly built
// archives. What one test extracts is not seen by another.
class CliCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZipEntry folder = test::TextEntry("d/", "");
    // 0x10 is the DOS directory attribute, kept in the low byte of the external attributes.
    folder.externalAttr = 0x10;
    // The order of the Add calls is the directory order, and the rows for list and test expect
    // their lines in it. The 8 is the ZIP method number for deflate; an Add without a method is
    // expected to come out as stored.
    test::WriteFile(dir / "a.zip", ZipBuilder()
                                       .Add("META-INF/MANIFEST.MF", kManifest)
                                       .Add(folder)
                                       .Add("d/x.txt", kText, 8)
                                       .Build());
    ZipEntry crc = test::TextEntry("crc.txt", "content");
    // The data is whole and only the recorded checksum is wrong, so this entry fails at the CRC
    // check alone.
    crc.crc = 1234;
    ZipEntry lie = test::TextEntry("lie.txt", "short", 8);
    // The data inflates to the 5 bytes of "short" while the header promises 1000. The rows expect
    // this to be reported as a CRC failure too.
    lie.uncompressedSize = 1000;
    // An entry with a method the reader does not support. It gives two messages, one for the
    // method and one for the CRC, but counts as one failure: bad.zip prints four error lines and
    // "4 tested, 3 failed".
    ZipEntry unsupported = test::TextEntry("m12.bin", "data", 12);
    unsupported.compressed = test::ToBytes("xx");
    test::WriteFile(
        dir / "bad.zip",
        ZipBuilder().Add("good.txt", "fine").Add(crc).Add(lie).Add(unsupported).Build());
    // Names that would drive a terminal (an OSC title sequence, a C1 CSI) or are not UTF-8
    // (stray bytes, an overlong form, a surrogate).
    ZipEntry osc = test::TextEntry("t\x1b]0;owned\x07.txt", "x");
    // The wrong CRC makes this entry fail, so its name goes through an error message on standard
    // error. The other three names pass and go through the OK lines on standard output, so both
    // paths are tested for escaping.
    osc.crc = 1;
    // With --no-oem the bytes that are not UTF-8 are expected as \x escapes. Without it the names
    // are read as code page 437, where 0xff 0xfe are U+00A0 U+25A0 and 0xc2 0x9b are U+252C
    // U+00A2. The tab is escaped either way, so it cannot pass for a column separator in --tsv
    // output.
    test::WriteFile(dir / "names.zip", ZipBuilder()
                                           .Add(osc)
                                           .Add("\xff\xfe\tx.txt", "y")
                                           .Add("\xc2\x9b.txt", "z")
                                           .Add("\xc0\xaf\xed\xa0\x80.txt", "")
                                           .Build());
    // Without an end record the reader has to fall back to scanning local headers. The entry comes
    // out whole, yet the expected status is 1.
    test::WriteFile(dir / "local.zip", ZipBuilder().Add("a", "x").EndRecord(false).Build());
    // An end record that counts one entry more than its directory holds.
    Bytes lost = ZipBuilder().Add("a", "x").Add("b", "y").Build();
    // The end record is the last 22 bytes, as the archive has no comment. Offsets 8 and 10 hold
    // the entry counts for this disk and in total, both little-endian, so writing their low bytes
    // turns 2 into 3 and one listed entry cannot be found.
    lost[lost.size() - 22 + 8] = lost[lost.size() - 22 + 10] = 3;
    test::WriteFile(dir / "lost.zip", lost);
    Bytes rar = test::ToBytes("Rar!");
    rar.resize(64, 0);
    test::WriteFile(dir / "a.rar", rar);
    test::WriteFile(dir / "plain.txt", std::string("not an archive\n"));
    // A program whose data holds a BH signature, as velmaret-cli's own does.
    Bytes elf = test::ToBytes(
        "\x7f"
        "ELF");
    // The literal above is in two parts because E is a hex digit: "\x7fELF" would be read as the
    // escape \x7fE. The zeros put the signature that follows at offset 4096.
    elf.resize(4096, 0);
    for (uint8_t b : test::ToBytes("BH\x05\x07")) elf.push_back(b);
    // Only zeros follow the signature, so there is no archive behind it, and the rows expect
    // "unrecognised file".
    elf.resize(8192, 0);
    test::WriteFile(dir / "program", elf);
    // A program with a local-header signature in its data, and one with a ZIP archive after it.
    Bytes pk(elf.begin(), elf.begin() + 4096);
    // The copy stops just before the BH signature, so the local-header signature is the only one
    // in this file.
    for (uint8_t b : test::ToBytes("PK\x03\x04")) pk.push_back(b);
    pk.resize(8192, 0);
    test::WriteFile(dir / "program2", pk);
    // The local header takes 30 bytes, the name 1 and the data 1, so the central directory starts
    // at 4096 + 32 = 4128. The type row expects that number, counted from the start of the file
    // and not of the archive.
    test::WriteFile(
        dir / "sfx",
        ZipBuilder().Prefix(Bytes(elf.begin(), elf.begin() + 4096)).Add("a", "x").Build());
    // Opening a FIFO for reading normally waits for a writer, so a CLI that did not check the
    // file's kind first could hang here. The status of mkfifo is not looked at, but the folder
    // listing at the end of the calls test would lack "fifo".
    test::RunCommand("mkfifo " + test::ShellQuote(dir / "fifo"));
  }
  test::TempDir dir;
};

TEST_F(CliCallsTest, EachCallPrintsWhatItShouldAndExitsWithItsStatus) {
  // Computed rather than written down, so the rows do not depend on the exact size a deflate
  // library produces.
  const std::string packed = std::to_string(test::DeflateRaw(test::ToBytes(kText)).size());
  const std::string header =
      ListLine("Size", "Packed", "Method", "Date and time", "CRC-32", "Name");
  const std::string manifestLine =
      ListLine("23", "23", "stored", kDate, Crc(kManifest), "META-INF/MANIFEST.MF");
  // The CRC-32 of no data is 0, hence the fixed zeros.
  const std::string folderLine = ListLine("0", "0", "stored", kDate, "00000000", "d/");
  const std::string textLine = ListLine("18", packed, "deflated", kDate, Crc(kText), "d/x.txt");
  // Three local headers with their names, then the data.
  const std::string directoryAt = std::to_string(3 * 30 + 20 + 2 + 7 + 23 + std::stoi(packed));
  const std::string help = "Try 'velmaret-cli --help' for more information.\n";
  // An error within a command points to that command's help; one before any command is known
  // points to the main help.
  auto helpOf = [](const std::string& command) {
    return "Try 'velmaret-cli " + command + " --help' for more information.\n";
  };
  // args is pasted into a shell command unquoted, so a row can redirect output or quote a mask. A
  // mask such as '*.txt' needs its quotes, or the shell would replace it with plain.txt from the
  // folder.
  struct Row {
    std::string args;
    std::string out;
    std::string err;
    int status;
  };
  // Rows run in order in one folder, so "extract -d out" has to stay before "test out", which
  // expects the folder to exist. Status 0 means all went well, 1 that something failed or was not
  // found, and 2 a usage error. Totals are sums over the lines: 23 + 0 + 18 = 41 for a.zip. With
  // -a the word MANIFEST.MF is taken as another archive, not as a mask, which is why that row
  // expects "File not found". /dev/full is a Linux device on which each write fails for lack of
  // space.
  const Row rows[] = {
      // list: the entries extract would take, in directory order, and a total line
      {"list a.zip",
       header + manifestLine + folderLine + textLine +
           ListLine(std::to_string(41), std::to_string(23 + std::stoi(packed)), "", "", "",
                    "3 entries"),
       "", 0},
      {"list --tsv --flat a.zip '*.txt'",
       "18\t" + packed + "\tdeflated\t" + kDate + "\t" + Crc(kText) + "\tx.txt\n", "", 0},
      {"list --tsv a.zip '*.txt' nothing.*",
       "18\t" + packed + "\tdeflated\t" + kDate + "\t" + Crc(kText) + "\td/x.txt\n",
       "velmaret-cli: nothing matches nothing.*\n", 1},
      // a SPEC whose matches are all excluded matched them
      {"list a.zip -x '*.txt' '*.txt'", ListLine("0", "0", "", "", "", "0 entries"), "", 0},
      // -a: every argument an archive, each under its name, and a total over all
      {"list -a a.zip a.zip -x '*.txt'",
       "a.zip:\n" + header + manifestLine + folderLine +
           ListLine("23", "23", "", "", "", "2 entries") + "\na.zip:\n" + header + manifestLine +
           folderLine + ListLine("23", "23", "", "", "", "2 entries") + "\n" +
           ListLine("46", "46", "", "", "", "4 entries in 2 archives"),
       "", 0},
      {"list --tsv -a a.zip MANIFEST.MF",
       "a.zip\t23\t23\tstored\t" + kDate + "\t" + Crc(kManifest) +
           "\tMETA-INF/MANIFEST.MF\na.zip\t0\t0\tstored\t" + kDate + "\t00000000\td/\na.zip\t18\t" +
           packed + "\tdeflated\t" + kDate + "\t" + Crc(kText) + "\td/x.txt\n",
       "velmaret-cli: 25192 File not found: MANIFEST.MF\n", 1},
      {"test --archives a.zip missing.zip",
       "a.zip:\nOK META-INF/MANIFEST.MF\nOK d/\nOK d/x.txt\n3 tested, 0 failed\n\nmissing.zip:\n0 "
       "tested, 0 failed\n\n2 archives: 1 passed, 1 failed\n",
       "velmaret-cli: 25192 File not found: missing.zip\n", 1},
      // test: every entry decoded to nowhere, checked, and counted
      {"test a.zip", "OK META-INF/MANIFEST.MF\nOK d/\nOK d/x.txt\n3 tested, 0 failed\n", "", 0},
      {"test --skip a.zip", "OK META-INF/MANIFEST.MF\nOK d/\nOK d/x.txt\n3 tested, 0 failed\n", "",
       0},
      {"test -d elsewhere a.zip MANIFEST.MF", "OK META-INF/MANIFEST.MF\n1 tested, 0 failed\n", "",
       0},
      {"test bad.zip", "OK good.txt\n4 tested, 3 failed\n",
       "velmaret-cli: 25151 File fails CRC check: crc.txt\n"
       "velmaret-cli: 25151 File fails CRC check: lie.txt\n"
       "velmaret-cli: 25326 Unsupported compression method: m12.bin\n"
       "velmaret-cli: 25151 File fails CRC check: m12.bin\n",
       1},
      // standard output and standard error in one file keep their order; output that cannot
      // be written is a failure
      {"test bad.zip 2>&1",
       "OK good.txt\n"
       "velmaret-cli: 25151 File fails CRC check: crc.txt\n"
       "velmaret-cli: 25151 File fails CRC check: lie.txt\n"
       "velmaret-cli: 25326 Unsupported compression method: m12.bin\n"
       "velmaret-cli: 25151 File fails CRC check: m12.bin\n"
       "4 tested, 3 failed\n",
       "", 1},
      {"type missing a.zip 2>&1",
       "missing\tatNA\t-1\t-\nvelmaret-cli: missing: No such file or directory\na.zip\tatZip\t" +
           directoryAt + "\thtLocal,htCentral,htEnding\n",
       "", 1},
      {"list a.zip >/dev/full", "", "velmaret-cli: standard output: No space left on device\n", 1},
      // stored names and messages never reach the terminal raw
      {"test --no-oem names.zip",
       "OK \\xff\\xfe\\x09x.txt\nOK \\xc2\\x9b.txt\nOK \\xc0\\xaf\\xed\\xa0\\x80.txt\n4 tested, 1 "
       "failed\n",
       "velmaret-cli: 25151 File fails CRC check: t\\x1b]0;owned\\x07.txt\n", 1},
      {"list --tsv names.zip '*.txt'",
       "1\t1\tstored\t" + kDate + "\t00000001\tt\\x1b]0;owned\\x07.txt\n1\t1\tstored\t" + kDate +
           "\t" + Crc("y") + "\t\u00a0\u25a0\\x09x.txt\n1\t1\tstored\t" + kDate + "\t" + Crc("z") +
           "\t\u252c\u00a2.txt\n0\t0\tstored\t" + kDate +
           "\t00000000\t\u2514\u00bb\u03c6\u00e1\u00c7.txt\n",
       "", 0},
      // extract says why it took nothing
      {"extract plain.txt", "0 extracted\n",
       "velmaret-cli: plain.txt: not a ZIP or JAR archive (unrecognised file)\n", 1},
      {"extract a.rar", "0 extracted\n",
       "velmaret-cli: a.rar: not a ZIP or JAR archive (RAR archive)\n", 1},
      {"extract -d out a.zip MANIFEST.MF zz", "1 extracted\n", "velmaret-cli: nothing matches zz\n",
       1},
      {"test out", "0 tested, 0 failed\n", "velmaret-cli: out: not a ZIP or JAR archive (folder)\n",
       1},
      {"extract missing.zip", "0 extracted\n", "velmaret-cli: 25192 File not found: missing.zip\n",
       1},
      {"list missing.zip", "", "velmaret-cli: 25192 File not found: missing.zip\n", 1},
      // a damaged directory is said even when what was found came out whole
      {"test local.zip", "OK a\n1 tested, 0 failed\n",
       "velmaret-cli: local.zip: no central directory; entries found by scanning local headers\n",
       1},
      {"test lost.zip", "OK a\nOK b\n2 tested, 0 failed\n",
       "velmaret-cli: lost.zip: 1 listed entry was not found\n", 1},
      // type: an unreadable file keeps its line and gets the reason; -l says it in words
      {"type missing", "missing\tatNA\t-1\t-\n",
       "velmaret-cli: missing: No such file or directory\n", 1},
      {"type -l missing", "missing: unreadable file\n",
       "velmaret-cli: missing: No such file or directory\n", 1},
      {"type fifo", "fifo\tatNA\t-1\t-\n", "velmaret-cli: fifo: not a regular file\n", 1},
      {"type -l a.zip local.zip a.rar plain.txt",
       "a.zip: ZIP archive, central directory at byte " + directoryAt +
           " (records found: local header, central header, end record)\n"
           "local.zip: ZIP archive, no central directory: local headers scanned from byte 0 "
           "(records "
           "found: local header)\n"
           "a.rar: RAR archive, archive data from byte 0\n"
           "plain.txt: unrecognised file\n",
       "", 0},
      {"type -l program program2 sfx",
       "program: unrecognised file\nprogram2: unrecognised file\nsfx: ZIP archive, central "
       "directory at byte 4128 (records found: local header, central header, end record)\n",
       "", 0},
      {"extract program", "0 extracted\n",
       "velmaret-cli: program: not a ZIP or JAR archive (unrecognised file)\n", 1},
      // usage errors: the error and one line pointing to --help
      {"", "", "velmaret-cli: no command given\n" + help, 2},
      {"extarct a.zip", "", "velmaret-cli: unknown command 'extarct' (see velmaret-cli --help)\n",
       2},
      {"--bogus", "", "velmaret-cli: unknown option '--bogus'\n" + help, 2},
      {"extract", "", "velmaret-cli: no archive given\n" + helpOf("extract"), 2},
      {"extract --bogus a.zip", "", "velmaret-cli: unknown option '--bogus'\n" + helpOf("extract"),
       2},
      {"extract --date never a.zip", "",
       "velmaret-cli: --date needs file, sys or max\n" + helpOf("extract"), 2},
      {"extract -d", "", "velmaret-cli: -d needs a folder\n" + helpOf("extract"), 2},
      {"extract a.zip -x", "", "velmaret-cli: -x needs a mask\n" + helpOf("extract"), 2},
      {"extract --tsv a.zip", "", "velmaret-cli: unknown option '--tsv'\n" + helpOf("extract"), 2},
      {"list", "", "velmaret-cli: no archive given\n" + helpOf("list"), 2},
      {"test --bogus a.zip", "", "velmaret-cli: unknown option '--bogus'\n" + helpOf("test"), 2},
      {"type", "", "velmaret-cli: no file given\n" + helpOf("type"), 2},
      {"type -x a.zip", "", "velmaret-cli: unknown option '-x'\n" + helpOf("type"), 2},
      {"jad", "", "velmaret-cli: no JAR given\n" + helpOf("jad"), 2},
      {"jad -j x a.jar", "",
       "velmaret-cli: -j needs a number of jobs (0: one per core)\n" + helpOf("jad"), 2},
      {"jad --jobs", "",
       "velmaret-cli: --jobs needs a number of jobs (0: one per core)\n" + helpOf("jad"), 2},
      {"jad --bogus a.jar", "", "velmaret-cli: unknown option '--bogus'\n" + helpOf("jad"), 2},
  };
  for (const Row& row : rows) {
    // Changing to the folder first keeps the names in the messages as short as the rows write
    // them, with no temporary path in front.
    test::CommandResult r = test::RunCommand("cd " + test::ShellQuote(dir.Path()) + " && " +
                                             test::ShellQuote(test::CliPath()) + " " + row.args);
    // These are EXPECT checks labelled with the row's arguments, so one wrong row does not hide
    // the rows after it.
    EXPECT_EQ(r.out, row.out) << row.args;
    EXPECT_EQ(r.err, row.err) << row.args;
    EXPECT_EQ(r.exitCode, row.status) << row.args;
  }
  // list and test wrote nothing; extract wrote only what it said
  EXPECT_EQ(
      test::ListFiles(dir.Path()),
      (std::vector<std::string>{"a.rar", "a.zip", "bad.zip", "fifo", "local.zip", "lost.zip",
                                "names.zip", "out/", "out/META-INF/", "out/META-INF/MANIFEST.MF",
                                "plain.txt", "program", "program2", "sfx"}));
}

TEST_F(CliCallsTest, HelpGoesToStandardOutput) {
  // Each word carries its own trailing space, so the empty one gives plain "--help" and the usage
  // check below also covers the space after the command's name.
  for (const char* command : {"", "jad ", "extract ", "list ", "test ", "type ", "check "}) {
    test::CommandResult r =
        test::RunCommand(test::ShellQuote(test::CliPath()) + " " + command + "--help");
    EXPECT_EQ(r.exitCode, 0) << command;
    // rfind with position 0 can only match at the start, so this tests that the output begins with
    // the usage line.
    EXPECT_EQ(r.out.rfind("Usage: velmaret-cli " + std::string(command), 0), 0u) << command;
    EXPECT_EQ(r.err, "") << command;
  }
  // Each command's help shows the options it has: list and test write no file.
  auto help = [](const std::string& command) {
    return test::RunCommand(test::ShellQuote(test::CliPath()) + " " + command + " --help").out;
  };
  // This is about the help text alone: the rows above show that test accepts --skip and -d. The
  // comma and space in "-p, " keep the search to the option's own entry, away from other words
  // that contain "-p".
  for (const char* writing : {"-d DIR", "--dirs", "--skip", "--date", "--no-attr", "-p, "}) {
    EXPECT_NE(help("extract").find(writing), std::string::npos) << writing;
    EXPECT_EQ(help("list").find(writing), std::string::npos) << writing;
    EXPECT_EQ(help("test").find(writing), std::string::npos) << writing;
  }
  EXPECT_NE(help("list").find("--tsv"), std::string::npos);
  EXPECT_EQ(help("test").find("--tsv"), std::string::npos);
  EXPECT_NE(help("test").find("-a, --archives"), std::string::npos);
  EXPECT_EQ(help("extract").find("--archives"), std::string::npos);
}

TEST(CliVersion, PrintsTheVersionTheCopyrightAndTheLicence) {
  test::CommandResult r = test::RunCommand(test::ShellQuote(test::CliPath()) + " --version");
  // VELMARET_SOURCE_DIR has to be defined by the build. The licence is read from the source tree,
  // so the test needs that tree when it runs.
  const std::string license =
      test::ToString(test::ReadFile(std::string(VELMARET_SOURCE_DIR) + "/LICENSE"));
  EXPECT_EQ(r.exitCode, 0);
  // The whole output is compared, so --version has to print the licence file byte for byte after
  // the version line, and a new version number has to be changed here as well.
  EXPECT_EQ(r.out, "velmaret-cli 1.0.0\n" + license);
  EXPECT_NE(license.find("\nCopyright (c) 2027 The Velmaret developers\n"), std::string::npos);
}

}  // namespace
}  // namespace velmaret
