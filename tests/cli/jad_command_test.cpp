/*
 * Runs the built program's jad command, which writes a descriptor for each JAR, and compares its
 * output, exit status and files. For the real JARs the expected text comes from the manifest as
 * unzip prints it, passed through the descriptor model. For the made ones it is put together from
 * Head, the size and URL lines that come first, then ManifestLines, then whatever lines an older
 * descriptor adds. The command writes beside the JARs unless told otherwise, so each test works in
 * a temporary folder.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/descriptor_model.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::CommandResult;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::string Cli() { return ShellQuote(test::CliPath()); }

// Standard error without the lines that say a written suite will not install: the check's own
// tests look at those.
std::string WithoutInstallWarnings(const std::string& err) {
  // Walks err line by line, each with its newline, so that what is kept stays the same byte for
  // byte. A last line without a newline counts as well: end then becomes err.size() and the loop
  // stops.
  std::string kept;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(at, end - at);
    // Both marks must be there for a line to go. The refusal that --strict prints has no "warning:
    // " and is kept.
    if (line.find(" will not install: ") == std::string::npos ||
        line.rfind("velmaret-cli: warning: ", 0) != 0)
      kept += line;
    at = end;
  }
  return kept;
}

// Every JAR under the real-jars fixtures, as folder/name.
std::vector<std::string> RealJars() {
  std::vector<std::string> jars;
  std::string root = test::FixturePath("real-jars");
  // The length is checked first: for a shorter name size() - 4 would wrap round and compare would
  // throw.
  for (const std::string& f : test::ListFiles(root))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jar") == 0) jars.push_back(f);
  return jars;
}

TEST(JadCommand, WritesTheDescriptorOfEveryRealJar) {
  std::vector<std::string> jars = RealJars();
  // The fixed count keeps an empty listing from passing as a loop with nothing to do. A JAR added
  // to the fixtures needs a new number here.
  ASSERT_EQ(jars.size(), 19u);
  for (const std::string& relative : jars) {
    SCOPED_TRACE(relative);
    TempDir dir;
    std::string name = relative.substr(relative.rfind('/') + 1);
    std::string jar = dir / name;
    test::Bytes bytes = test::ReadFile(test::FixturePath("real-jars/" + relative));
    test::WriteFile(jar, bytes);

    CommandResult oracle = RunCommand("unzip -p " + ShellQuote(jar) + " META-INF/MANIFEST.MF");
    ASSERT_EQ(oracle.exitCode, 0) << "unzip is needed: " << oracle.err;

    CommandResult run = RunCommand(Cli() + " jad " + ShellQuote(jar));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(WithoutInstallWarnings(run.err), "");
    std::string descriptor = dir / (name.substr(0, name.rfind('.')) + ".jad");
    EXPECT_EQ(run.out, descriptor + "\n");
    // The first two lines hold the copy's size and its bare file name. The rest starts from
    // unzip's output, so the expected text does not rest on the program's own reading of the
    // archive.
    EXPECT_EQ(test::ToString(test::ReadFile(descriptor)),
              "MIDlet-Jar-Size: " + std::to_string(bytes.size()) + "\r\nMIDlet-Jar-URL: " + name +
                  "\r\n" + test::ByDescriptorRules(oracle.out));
    EXPECT_EQ(test::ListFiles(dir.Path()).size(), 2u);
  }
}

// b.x.jar comes first to show that the names are not sorted, and only its last extension gives way
// to .jad. Each printed path keeps the form in which its JAR was given, relative or absolute.
TEST(JadCommand, TakesJarPathsWithoutTheCommandNameInTheirOrder) {
  TempDir dir;
  test::WriteFile(dir / "a.jar", test::ZipBuilder().Add("META-INF/MANIFEST.MF", "A: 1\n").Build());
  test::WriteFile(dir / "b.x.jar",
                  test::ZipBuilder().Add("META-INF/MANIFEST.MF", "B: 2\n", 8).Build());
  CommandResult run = RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " b.x.jar " +
                                 ShellQuote(dir / "a.jar"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "b.x.jad\n" + (dir / "a.jad") + "\n");
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "b.x.jad")),
            "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(dir / "b.x.jar").size()) +
                "\r\nMIDlet-Jar-URL: b.x.jar\r\nB: 2\r\n");
}

TEST(JadCommand, StopsAtTheFirstFailureWithTheErrorBoxText) {
  TempDir dir;
  test::WriteFile(dir / "good.jar",
                  test::ZipBuilder().Add("META-INF/MANIFEST.MF", "A: 1\n").Build());
  test::WriteFile(dir / "plain.jar", std::string("not an archive"));
  struct Case {
    std::string jar;
    std::string error;
  } cases[] = {
      {dir / "missing.jar", "File not found. (no such file or directory)"},
      {dir / "plain.jar", "Invalid filename. (not a ZIP or JAR archive)"},
  };
  for (const Case& c : cases) {
    CommandResult run =
        RunCommand(Cli() + " jad " + ShellQuote(c.jar) + " " + ShellQuote(dir / "good.jar"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmaret-cli: " + c.jar + ": " + c.error + "\n");
    EXPECT_FALSE(test::PathExists(dir / "good.jad"));
  }
}

TEST(JadCommand, PrintsTheReadersMessageBoxesAndGoesOn) {
  TempDir dir;
  // A shrunk entry without data: decoding stops with "Bad block", shown in a message box.
  test::ZipEntry broken;
  broken.method = 1;
  broken.data = test::ToBytes("Other: 1\n");
  broken.compressed = test::Bytes();
  // This is not the JAR's own manifest, yet it is decoded along the way: its damage is shown,
  // while the descriptor is still written and the status stays 0.
  broken.name = "lib/MANIFEST.MF";
  test::WriteFile(dir / "a.jar",
                  test::ZipBuilder().Add(broken).Add("META-INF/MANIFEST.MF", "A: 1\n", 8).Build());
  CommandResult run = RunCommand(Cli() + " jad " + ShellQuote(dir / "a.jar"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(WithoutInstallWarnings(run.err), "velmaret-cli: " + (dir / "a.jar") + ": Bad block\n");
  EXPECT_EQ(run.out, (dir / "a.jad") + "\n");

  // The same damage in the manifest itself: the box, then the error, and no descriptor.
  broken.name = "META-INF/MANIFEST.MF";
  test::WriteFile(dir / "b.jar", test::ZipBuilder().Add(broken).Build());
  run = RunCommand(Cli() + " jad " + ShellQuote(dir / "b.jar"));
  EXPECT_EQ(run.exitCode, 1);
  std::string prefix = "velmaret-cli: " + (dir / "b.jar") + ": ";
  EXPECT_EQ(run.err, prefix + "Bad block\n" + prefix + "Bad block.\n");
  EXPECT_FALSE(test::PathExists(dir / "b.jad"));
}

// A JAR whose lib/MANIFEST.MF is a shrunk entry without data: its decoding stops with "Bad block",
// shown in a message box, and the JAR's own manifest is fine.
test::Bytes JarWithMessageBox() {
  test::ZipEntry broken;
  broken.method = 1;
  broken.data = test::ToBytes("Other: 1\n");
  broken.compressed = test::Bytes();
  broken.name = "lib/MANIFEST.MF";
  return test::ZipBuilder()
      .Add(broken)
      .Add("META-INF/MANIFEST.MF", test::kInstallableManifest, 8)
      .Add("A.class", "\xCA\xFE\xBA\xBE")
      .Build();
}

// Below lib the JARs come in the order a.jar, b/bad.jar, b/boxed.jar, c.JAR. The extension counts
// in capitals too, with c.JAR giving c.jad, and notes.txt is passed over.
TEST(JadCommand, TakesFoldersAndKeepsGoingWithJobsInTheOrderOfTheJars) {
  TempDir dir;
  const test::Bytes good = test::InstallableJar();
  RunCommand("mkdir -p " + ShellQuote(dir / "lib/b"));
  test::WriteFile(dir / "lib/a.jar", good);
  test::WriteFile(dir / "lib/b/bad.jar", std::string("not an archive"));
  test::WriteFile(dir / "lib/b/boxed.jar", JarWithMessageBox());
  test::WriteFile(dir / "lib/c.JAR", good);
  test::WriteFile(dir / "lib/notes.txt", std::string("not a JAR"));
  const std::string bad =
      "velmaret-cli: lib/b/bad.jar: Invalid filename. (not a ZIP or JAR archive)\n";
  const std::string box = "velmaret-cli: lib/b/boxed.jar: Bad block\n";
  struct Row {
    std::string args;
    std::string out;
    std::string err;
    int status;
    std::vector<std::string> written;  // the descriptors below lib afterwards
  };
  // bad.jar is second, so without -k only a.jad may appear. With four jobs the JARs behind it may
  // already be under way when it fails, and still none of their descriptors may be written.
  const Row rows[] = {
      // without -k nothing after the first failing JAR is written, however many jobs
      {"jad lib", "lib/a.jad\n", bad, 1, {"a.jad"}},
      {"jad -j4 lib", "lib/a.jad\n", bad, 1, {"a.jad"}},
      {"jad --jobs 0 lib", "lib/a.jad\n", bad, 1, {"a.jad"}},
      {"jad -k -j4 lib",
       "lib/a.jad\nlib/b/boxed.jad\nlib/c.jad\n",
       bad + box + "3 written, 1 failed\n",
       1,
       {"a.jad", "b/boxed.jad", "c.jad"}},
      // in one file the lines keep their order, each failure in its JAR's place
      {"jad -k -j4 lib 2>&1",
       "lib/a.jad\n" + bad + box + "lib/b/boxed.jad\nlib/c.jad\n3 written, 1 failed\n",
       "",
       1,
       {"a.jad", "b/boxed.jad", "c.jad"}},
      {"jad -k lib/b/boxed.jar lib/a.jar",
       "lib/b/boxed.jad\nlib/a.jad\n",
       box + "2 written, 0 failed\n",
       0,
       {"a.jad", "b/boxed.jad"}},
      // -q: errors only, and the count when something failed
      {"jad -q -k --jobs=2 lib",
       "",
       bad + box + "3 written, 1 failed\n",
       1,
       {"a.jad", "b/boxed.jad", "c.jad"}},
      {"jad -q -k lib/a.jar", "", "", 0, {"a.jad"}},
  };
  // Each call starts from the JARs, the notes and an old c.jad.
  const std::vector<std::string> inputs = {"a.jar", "b/",    "b/bad.jar", "b/boxed.jar",
                                           "c.JAR", "c.jad", "notes.txt"};
  for (int round = 0; round < 3; ++round) {  // the jobs' timing differs from call to call
    for (const Row& row : rows) {
      // Both files may be left from the row before and would pass for this row's output. c.jad is
      // set back to its old text for the same reason.
      RunCommand("rm -f " + ShellQuote(dir / "lib/a.jad") + " " +
                 ShellQuote(dir / "lib/b/boxed.jad"));
      test::WriteFile(dir / "lib/c.jad", std::string("MIDlet-Name: old\r\n"));
      CommandResult run =
          RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " " + row.args);
      EXPECT_EQ(run.out, row.out) << row.args;
      EXPECT_EQ(run.err, row.err) << row.args;
      EXPECT_EQ(run.exitCode, row.status) << row.args;
      // Nothing else is left beside the JARs, no temporary file either; c.jad stays as it was
      // unless the call wrote it.
      std::vector<std::string> expected = inputs;
      // c.jad is among the inputs and can be among the written files too. Sorting brings the two
      // together, so that unique, which drops only equal neighbours, leaves one.
      expected.insert(expected.end(), row.written.begin(), row.written.end());
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      EXPECT_EQ(test::ListFiles(dir / "lib"), expected) << row.args;
      // c.jad exists in either case, so the listing cannot tell whether it was written, but its
      // text can.
      bool wroteC = std::count(row.written.begin(), row.written.end(), "c.jad") > 0;
      EXPECT_EQ(test::ToString(test::ReadFile(dir / "lib/c.jad")) == "MIDlet-Name: old\r\n",
                !wroteC)
          << row.args;
    }
  }
}

// jad over existing descriptors, its options, and what it refuses to write.

CommandResult Jad(const TempDir& dir, const std::string& args) {
  // args go to the shell as they are, so callers quote names that hold spaces.
  return RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " jad " + args);
}

std::string Read(const std::string& path) { return test::ToString(test::ReadFile(path)); }

std::string Head(const std::string& jar, const std::string& url) {
  return "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(jar).size()) +
         "\r\nMIDlet-Jar-URL: " + url + "\r\n";
}

// The installable manifest's lines as a descriptor holds them.
std::string ManifestLines() {
  // A descriptor's lines end in \r\n, so "A: 1\n" becomes "A: 1\r\n". This counts on bare \n in
  // the manifest: a \r\n there would come out with two \r.
  std::string lines;
  for (char c : std::string(test::kInstallableManifest))
    lines += c == '\n' ? "\r\n" : std::string(1, c);
  return lines;
}

TEST(JadUpdate, AnUnchangedDescriptorIsLeftAsItIs) {
  TempDir dir;
  test::WriteFile(dir / "game.jar", test::InstallableJar());
  test::WriteFile(dir / "game.jad", std::string("MIDlet-Name: Old\r\nKey: 42\r\n"));
  // The first call merges: the manifest's MIDlet-Name replaces Old, while Key, which the manifest
  // lacks, is kept behind the manifest's lines.
  CommandResult first = Jad(dir, "game.jar");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(Read(dir / "game.jad"),
            Head(dir / "game.jar", "game.jar") + ManifestLines() + "Key: 42\r\n");

  struct stat before {
  }, after{};
  ASSERT_EQ(stat((dir / "game.jad").c_str(), &before), 0);
  // Timestamps of a second write would differ by far less than a second: wait past the clock's
  // granularity so that a rewrite shows.
  RunCommand("sleep 0.05");
  CommandResult again = Jad(dir, "-j1 game.jar");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "game.jad\n");
  ASSERT_EQ(stat((dir / "game.jad").c_str(), &after), 0);
  // A new file moved into the old one's place would have another inode, and a rewrite in place
  // would change the times. The change time also catches a write whose modification time was set
  // back.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(test::ListFiles(dir.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
}

// The second line would pass as an attribute, but the first has no colon and that is enough to
// refuse the file. With --fresh the old text adds nothing, so Key: 42 is gone as well.
TEST(JadUpdate, AFileThatIsNoDescriptorStaysUnlessFresh) {
  TempDir dir;
  test::WriteFile(dir / "game.jar", test::InstallableJar());
  const std::string notes = "My notes about this game\r\nKey: 42\r\n";
  test::WriteFile(dir / "game.jad", notes);
  CommandResult run = Jad(dir, "game.jar");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "velmaret-cli: game.jar: game.jad is not a descriptor (line 1 is not \"name: "
            "value\"), so it is left as it is.\n");
  EXPECT_EQ(Read(dir / "game.jad"), notes);
  run = Jad(dir, "--fresh game.jar");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Read(dir / "game.jad"), Head(dir / "game.jar", "game.jar") + ManifestLines());
}

TEST(JadUpdate, EditsAndTheirRefusals) {
  TempDir dir;
  test::WriteFile(dir / "my game.jar", test::InstallableJar());
  test::WriteFile(dir / "my game.jad",
                  std::string("MIDlet-Jar-URL: http://old.example/x.jar\r\nTestMode: on\r\n"));
  // The value after = is taken as it stands, so " true" follows the usual ": " and makes two
  // spaces. --url-base replaces the old URL and gets the file name percent-encoded, my game.jar as
  // my%20game.jar.
  CommandResult run = Jad(dir,
                          "--set MIDlet-Vendor=Us --set 'Glu-Cheats-Enable= true' --unset TestMode "
                          "--url-base https://example.com/g 'my game.jar'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string lines = ManifestLines();
  // "MIDlet-Vendor: V" is 16 characters long, so this swaps exactly name and value, given that the
  // vendor is just V. Were the line missing, find would return npos and replace would throw.
  lines.replace(lines.find("MIDlet-Vendor: V"), 16, "MIDlet-Vendor: Us");
  EXPECT_EQ(Read(dir / "my game.jad"),
            Head(dir / "my game.jar", "https://example.com/g/my%20game.jar") + lines +
                "Glu-Cheats-Enable:  true\r\n");

  // The size and the URL are lines the command writes itself, so they cannot be set or unset by
  // hand. The printf puts a control character into the value, and the bare --output takes the
  // JAR's name as its folder, which leaves no JAR.
  const char* refused[] = {
      "--set 'Bad Name=1'",
      "--set NoEquals",
      "--set \"$(printf 'K=a\\001b')\"",
      "--set MIDlet-Jar-Size=1",
      "--unset MIDlet-Jar-URL",
      "--url-base ftp://example.com",
      "--url-base example.com",
      "--output",
  };
  const std::string before = Read(dir / "my game.jad");
  for (const char* args : refused) {
    CommandResult r = RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " jad " + args +
                                 " 'my game.jar'");
    EXPECT_EQ(r.exitCode, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("Try 'velmaret-cli jad --help'"), std::string::npos) << args << r.err;
    EXPECT_EQ(Read(dir / "my game.jad"), before) << args;
  }
}

// A folder argument keeps its tree below the output folder, so cd/sub/b c.jar goes to
// out/jads/sub, while a JAR named directly goes to the top. Each URL leads from the descriptor
// back to its JAR: out/jads is two folders deep, hence ../../cd/a.jar, and sub adds a third step
// up.
TEST(JadUpdate, OutputWritesBelowAnotherFolder) {
  TempDir dir;
  RunCommand("mkdir -p " + ShellQuote(dir / "cd/sub") + " " + ShellQuote(dir / "other"));
  test::WriteFile(dir / "cd/a.jar", test::InstallableJar());
  test::WriteFile(dir / "cd/sub/b c.jar", test::InstallableJar());
  test::WriteFile(dir / "other/d.jar", test::InstallableJar());
  // What is already in DIR is updated.
  RunCommand("mkdir -p " + ShellQuote(dir / "out"));
  // The first call writes to out/jads and leaves this file alone. The later one with --output=out
  // updates it and keeps its Key line.
  test::WriteFile(dir / "out/a.jad", std::string("Key: 1\r\n"));
  CommandResult run = Jad(dir, "-o out/jads cd other/d.jar");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "out/jads/a.jad\nout/jads/sub/b c.jad\nout/jads/d.jad\n");
  EXPECT_EQ(Read(dir / "out/jads/a.jad"),
            Head(dir / "cd/a.jar", "../../cd/a.jar") + ManifestLines());
  EXPECT_EQ(Read(dir / "out/jads/sub/b c.jad"),
            Head(dir / "cd/sub/b c.jar", "../../../cd/sub/b c.jar") + ManifestLines());
  EXPECT_EQ(Read(dir / "out/jads/d.jad"),
            Head(dir / "other/d.jar", "../../other/d.jar") + ManifestLines());
  EXPECT_EQ(test::ListFiles(dir / "cd"),
            (std::vector<std::string>{"a.jar", "sub/", "sub/b c.jar"}));
  run = Jad(dir, "--output=out cd/a.jar");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Read(dir / "out/a.jad"),
            Head(dir / "cd/a.jar", "../cd/a.jar") + ManifestLines() + "Key: 1\r\n");
  // The check takes the JAR that the URL names: these install.
  CommandResult check = RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() +
                                   " check out/jads/a.jad 'out/jads/sub/b c.jad'");
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST(JadUpdate, SaysWhenASuiteWillNotInstallAndStrictRefusesIt) {
  TempDir dir;
  test::WriteFile(dir / "a.jar", test::InstallableJar());
  test::WriteFile(dir / "b.jar",
                  test::ZipBuilder().Add("META-INF/MANIFEST.MF", "MIDlet-Name: B\n").Build());
  const std::string warning =
      "b.jad will not install: MIDlet-Version is missing; a descriptor must have it (906 Invalid "
      "Descriptor); 5 more: velmaret-cli check b.jad\n";
  // b.jar's manifest has only a name. Without --strict that is a warning: the descriptor is
  // written and the status is 0. "5 more" counts the reasons beyond the one shown.
  CommandResult run = Jad(dir, "-k a.jar b.jar");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "a.jad\nb.jad\n");
  EXPECT_EQ(run.err,
            "velmaret-cli: warning: " + warning + "2 written, 0 failed, 1 will not install\n");

  RunCommand("rm " + ShellQuote(dir / "a.jad") + " " + ShellQuote(dir / "b.jad"));
  // b.jar now comes first, and with -k a.jad is written all the same. The refused suite is counted
  // twice, as failed and as one that will not install.
  run = Jad(dir, "--strict -k b.jar a.jar");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "a.jad\n");
  EXPECT_EQ(run.err, "velmaret-cli: " + warning + "1 written, 1 failed, 1 will not install\n");
  EXPECT_FALSE(test::PathExists(dir / "b.jad"));
  // Without -k the refusal ends the run before a.jar. a.jad is still there from the call before,
  // so only the empty output shows this.
  run = Jad(dir, "--strict b.jar a.jar");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
}

TEST(JadUpdate, NamesAndDamageThatWouldBreakTheDescriptor) {
  TempDir dir;
  // A newline in the JAR's name cannot add a line.
  const std::string name = "a\nMIDlet-Delete-Confirm: injected.jar";
  test::WriteFile(dir / name, test::InstallableJar());
  CommandResult run = Jad(dir, ShellQuote(name));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string jad = dir / "a\nMIDlet-Delete-Confirm: injected.jad";
  EXPECT_EQ(Read(jad),
            Head(dir / name, "a%0AMIDlet-Delete-Confirm: injected.jar") + ManifestLines());

  // A JAR cut short by an interrupted copy: no descriptor, and the cause.
  test::Bytes whole = test::InstallableJar();
  // Three quarters keep the start of the archive but lose its end, where the central directory
  // lies.
  test::WriteFile(dir / "cut.jar",
                  test::Bytes(whole.begin(), whole.begin() + whole.size() * 3 / 4));
  run = Jad(dir, "cut.jar");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "velmaret-cli: cut.jar: the JAR is damaged (no central directory)\n");
  EXPECT_FALSE(test::PathExists(dir / "cut.jad"));

  // Files without a manifest say why.
  test::WriteFile(dir / "empty.jar", std::string());
  test::WriteFile(dir / "bare.jar", test::ZipBuilder().Add("a.class", "x").Build());
  // The length 7 keeps the NUL that ends the signature, which a plain literal would lose.
  test::WriteFile(dir / "rar.jar", std::string("Rar!\x1a\x07\x00", 7) + std::string(64, '\0'));
  run = Jad(dir, "-k empty.jar bare.jar rar.jar");
  EXPECT_EQ(run.err,
            "velmaret-cli: empty.jar: Invalid filename. (empty file)\n"
            "velmaret-cli: bare.jar: Invalid filename. (the JAR has no META-INF/MANIFEST.MF)\n"
            "velmaret-cli: rar.jar: Invalid filename. (not a ZIP or JAR archive: RAR archive)\n"
            "0 written, 3 failed\n");
}

TEST(JadUpdate, AnInterruptedRunLeavesNoTemporaryFile) {
  TempDir dir;
  RunCommand("mkdir " + ShellQuote(dir / "lib"));
  const test::Bytes jar = test::InstallableJar();
  // This many JARs make it likely that the signal arrives while descriptors are being written.
  for (int i = 0; i < 400; ++i) test::WriteFile(dir / ("lib/j" + std::to_string(i) + ".jar"), jar);
  std::mt19937 random(19);
  for (int round = 0; round < 8; ++round) {
    const int delayMs = static_cast<int>(random() % 60);
    // The signals take turns: rounds 0, 3 and 6 send INT, rounds 1, 4 and 7 TERM, rounds 2 and 5
    // HUP.
    const char* signal = round % 3 == 0 ? "INT" : round % 3 == 1 ? "TERM" : "HUP";
    // The wait holds the shell until the program has ended, so the listing below does not catch it
    // still at work.
    RunCommand("cd " + ShellQuote(dir.Path()) + " && (" + Cli() +
               " jad -q -k -j8 --fresh lib & pid=$!; sleep 0." + (delayMs < 10 ? "0" : "") +
               std::to_string(delayMs) + "; kill -" + signal + " $pid; wait $pid) 2>/dev/null");
    for (const std::string& f : test::ListFiles(dir / "lib"))
      EXPECT_EQ(f.find(".velmaret-"), std::string::npos) << f << " after SIG" << signal;
  }
}

}  // namespace
}  // namespace velmaret
