#include "command_line.h"

#include <sys/stat.h>

#include <QObject>
#include <QTest>
#include <string>
#include <vector>

#include "display_check.h"
#include "support/test_support.h"

namespace test = velmaret::test;
using velmaret::app::ParseCommandLine;
using velmaret::app::TCommandLine;

namespace {

TCommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "velmaret");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// The program of this build, with no display to show a window on.
std::string Program() {
  return "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + test::ShellQuote(VELMARET_APP);
}

}  // namespace

// The program's arguments: what they ask for, and help and version without a window; and the
// files a window ended by a signal leaves.
class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void argumentsAreOptionsThenPaths();
  void helpAndVersionNeedNoDisplay();
  void anUnknownOptionStopsBeforeTheWindow();
  void withoutADisplayItSaysSoInOneLine();
  void aWindowEndedByASignalLeavesNoFileBehind();
};

void CommandLineTest::argumentsAreOptionsThenPaths() {
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    std::string unknown;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{}, false, false, "", {}},
      {{"b.jar", "dir", "a.txt"}, false, false, "", {"b.jar", "dir", "a.txt"}},
      {{"a.jar", "--help"}, true, false, "", {"a.jar"}},
      {{"-h"}, true, false, "", {}},
      {{"--version", "-x", "-y"}, false, true, "-x", {}},
      {{"--", "--help", "-"}, false, false, "", {"--help", "-"}},
      {{"-", "-k", "--", "-k"}, false, false, "-k", {"-", "-k"}},
  };
  for (const Case& c : cases) {
    const TCommandLine line = Parse(c.args);
    QCOMPARE(line.help, c.help);
    QCOMPARE(line.version, c.version);
    QCOMPARE(line.unknownOption, c.unknown);
    QCOMPARE(line.paths, c.paths);
  }
}

void CommandLineTest::helpAndVersionNeedNoDisplay() {
  const test::CommandResult help = test::RunCommand(Program() + " --help");
  QCOMPARE(help.exitCode, 0);
  QCOMPARE(help.out, std::string(velmaret::app::kUsageText));
  QCOMPARE(help.err, std::string());
  const test::CommandResult version = test::RunCommand(Program() + " a.jar --version");
  QCOMPARE(version.exitCode, 0);
  QCOMPARE(version.out, "velmaret 1.0.0\n" + test::ToString(test::ReadFile(
                                                 std::string(VELMARET_SOURCE_DIR) + "/LICENSE")));
}

void CommandLineTest::anUnknownOptionStopsBeforeTheWindow() {
  // Qt's own options are Qt's; the program's start after them.
  const test::CommandResult r =
      test::RunCommand(test::ShellQuote(VELMARET_APP) + " -platform offscreen -k a.jar");
  QCOMPARE(r.exitCode, 2);
  QCOMPARE(r.out, std::string());
  QVERIFY2(
      r.err.find("velmaret: unknown option '-k'\nTry 'velmaret --help'.\n") != std::string::npos,
      r.err.c_str());
}

void CommandLineTest::withoutADisplayItSaysSoInOneLine() {
  // No display in the environment, and a window system named that has none to reach.
  const std::string named =
      "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + test::ShellQuote(VELMARET_APP);
  for (const std::string& how : {Program(), named}) {
    const test::CommandResult r = test::RunCommand(how + " a.jar");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, std::string());
    QCOMPARE(r.err, std::string(velmaret::app::kNoDisplayText));
  }
}

void CommandLineTest::aWindowEndedByASignalLeavesNoFileBehind() {
  // The window runs until its platform is loaded, then a signal ends it: no exit code of its own
  // runs. Nothing may stay in the temporary folder, and the configuration folder is as it was.
  const test::TempDir base;
  for (const char* folder : {"tmp", "config", "runtime"})
    QVERIFY(mkdir((base / folder).c_str(), 0700) == 0);
  test::WriteFile(base / "config/QtProject.conf", "[FileDialog]\nviewMode=List\n");
  const test::CommandResult r = test::RunCommand(
      "TMPDIR=" + test::ShellQuote(base / "tmp") + " XDG_CONFIG_HOME=" +
      test::ShellQuote(base / "config") + " XDG_RUNTIME_DIR=" + test::ShellQuote(base / "runtime") +
      " " + test::ShellQuote(VELMARET_APP) + " -platform offscreen & p=$!; " +
      "for i in $(seq 600); do grep -q qoffscreen /proc/$p/maps && break; sleep 0.1; done; " +
      "kill -TERM $p; wait $p; echo $?");
  QCOMPARE(r.out, std::string("143\n"));  // it was still running
  QCOMPARE(test::ListFiles(base / "tmp"), std::vector<std::string>{});
  QCOMPARE(test::ListFiles(base / "config"), std::vector<std::string>{"QtProject.conf"});
  QCOMPARE(test::ToString(test::ReadFile(base / "config/QtProject.conf")),
           std::string("[FileDialog]\nviewMode=List\n"));
}

QTEST_APPLESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
