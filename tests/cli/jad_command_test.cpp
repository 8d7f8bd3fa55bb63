#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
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
  std::string kept;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(at, end - at);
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
  for (const std::string& f : test::ListFiles(root))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jar") == 0) jars.push_back(f);
  return jars;
}

TEST(JadCommand, WritesTheDescriptorOfEveryRealJar) {
  std::vector<std::string> jars = RealJars();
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
    EXPECT_EQ(test::ToString(test::ReadFile(descriptor)),
              "MIDlet-Jar-Size: " + std::to_string(bytes.size()) + "\r\nMIDlet-Jar-URL: " + name +
                  "\r\n" + test::ByDescriptorRules(oracle.out));
    EXPECT_EQ(test::ListFiles(dir.Path()).size(), 2u);
  }
}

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
      expected.insert(expected.end(), row.written.begin(), row.written.end());
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      EXPECT_EQ(test::ListFiles(dir / "lib"), expected) << row.args;
      bool wroteC = std::count(row.written.begin(), row.written.end(), "c.jad") > 0;
      EXPECT_EQ(test::ToString(test::ReadFile(dir / "lib/c.jad")) == "MIDlet-Name: old\r\n",
                !wroteC)
          << row.args;
    }
  }
}

}  // namespace
}  // namespace velmaret
