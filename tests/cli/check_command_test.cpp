#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::CommandResult;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::string Cli() { return ShellQuote(test::CliPath()); }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A suite whose descriptor has one error (its version) and one warning (an attribute of its
// own name space); its manifest has a warning of its own.
void WriteSuite(const std::string& dir, const std::string& stem) {
  test::Bytes jar = test::ZipBuilder()
                        .Add("META-INF/MANIFEST.MF",
                             "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Version: 1.0\r\n"
                             "MIDlet-Vendor: Me\r\nMIDlet-1: Game, , Game\r\n"
                             "MicroEdition-Profile: MIDP-2.0\r\n"
                             "MicroEdition-Configuration: CLDC-1.1\r\nMIDlet-Bogus: 1\r\n\r\n",
                             8)
                        .Add("Game.class", "\xCA\xFE\xBA\xBE")
                        .Build();
  test::WriteFile(dir + "/" + stem + ".jar", jar);
  test::WriteFile(dir + "/" + stem + ".jad",
                  "MIDlet-Name: Game\nMIDlet-Version: 1.1\nMIDlet-Vendor: Me\nMIDlet-Jar-URL: " +
                      stem + ".jar\nMIDlet-Jar-Size: " + std::to_string(jar.size()) +
                      "\nMIDlet-Touch-Support: true\n");
}

TEST(CheckCommand, PrintsEachFindingThenASummaryPerFile) {
  TempDir dir;
  WriteSuite(dir.Path(), "game");
  CommandResult run =
      RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " check game.jad game.jar");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "game.jad:2: error: MIDlet-Version is '1.1' here but '1.0' in the manifest (line "
                "3) (905 Attribute Mismatch) [identity]",
                "game.jad:6: warning: MIDlet-Touch-Support is not an attribute that MIDP 2.0 "
                "defines [reserved]",
                "game.jar!/META-INF/MANIFEST.MF:8: warning: MIDlet-Bogus is not an attribute that "
                "MIDP 2.0 defines [reserved]",
                "game.jad: 1 error, 2 warnings (with game.jar)",
                // The same suite again: not checked twice.
                "game.jar: checked above (with game.jad)",
            }));
}

TEST(CheckCommand, ExitStatusSaysWhetherThereWereErrors) {
  TempDir dir;
  WriteSuite(dir.Path(), "game");
  std::string jadText = test::ToString(test::ReadFile(dir / "game.jad"));
  test::WriteFile(dir / "game.jad", jadText.replace(jadText.find("1.1"), 3, "1.0"));
  CommandResult warnings = RunCommand(Cli() + " check " + ShellQuote(dir / "game.jar"));
  EXPECT_EQ(warnings.exitCode, 0) << warnings.out;
  EXPECT_EQ(Lines(warnings.out).back(),
            dir / "game.jar: 0 errors, 2 warnings (with " + dir / "game.jad)");

  // An unreadable file is said on stderr; the other files are still checked.
  ::mkdir((dir / "folder.jad").c_str(), 0777);
  test::WriteFile(dir / "other.jar", "not a zip");
  CommandResult run = RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() +
                                 " check missing.jar folder.jad other.jar");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err,
            "velmaret-cli: missing.jar: File not found\n"
            "velmaret-cli: folder.jad: a folder without JARs\n");
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"other.jar:0: error: the file is not a JAR: the archive "
                                      "reader finds no ZIP archive in it (907 Invalid JAR) [jar]",
                                      "other.jar: 1 error, 0 warnings (no .jad beside it)",
                                      "2 suites: 0 will install, 2 will not"}));
}

TEST(CheckCommand, TakesFoldersAndCountsTheSuitesThatWillInstall) {
  TempDir dir;
  ::mkdir((dir / "dist").c_str(), 0777);
  ::mkdir((dir / "empty").c_str(), 0777);
  WriteSuite(dir / "dist", "game");
  test::WriteFile(dir / "dist/lone.JAR", test::ReadFile(dir / "dist/game.jar"));
  CommandResult run =
      RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " check dist empty");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "velmaret-cli: empty: a folder without JARs\n");
  std::vector<std::string> summaries;
  for (const std::string& line : Lines(run.out))
    if (line.find(": warning: ") == std::string::npos &&
        line.find(": error: ") == std::string::npos)
      summaries.push_back(line);
  EXPECT_EQ(summaries, (std::vector<std::string>{
                           "dist/game.jar: 1 error, 2 warnings (with dist/game.jad)",
                           "dist/lone.JAR: 0 errors, 1 warning (no .jad beside it)",
                           "2 suites: 1 will install, 1 will not",
                       }));
}

TEST(CheckCommand, NamesAnotherArchiveKindInWords) {
  TempDir dir;
  test::Bytes rar = test::ToBytes("Rar!");
  rar.resize(64, 0);
  test::WriteFile(dir / "game.jar", rar);
  CommandResult run =
      RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " check game.jar");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Lines(run.out).front(),
            "game.jar:0: error: the file is not a JAR: the archive reader finds an archive of "
            "another kind (RAR archive) (907 Invalid JAR) [jar]");
}

TEST(CheckCommand, UsageErrorsAndHelp) {
  CommandResult none = RunCommand(Cli() + " check");
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err,
            "velmaret-cli: no file given\nTry 'velmaret-cli check --help' for more information.\n");
  CommandResult option = RunCommand(Cli() + " check --strict x.jad");
  EXPECT_EQ(option.exitCode, 2);
  EXPECT_EQ(option.err,
            "velmaret-cli: unknown option '--strict'\n"
            "Try 'velmaret-cli check --help' for more information.\n");
  CommandResult help = RunCommand(Cli() + " check --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("[tag]"), std::string::npos);
  CommandResult main = RunCommand(Cli() + " --help");
  EXPECT_NE(main.out.find("\n  check [OPTIONS] FILE..."), std::string::npos);
  // After "--" a name that begins with "-" is a file.
  CommandResult dash = RunCommand(Cli() + " check -- -x.jad");
  EXPECT_EQ(dash.exitCode, 2);
  EXPECT_EQ(dash.err, "velmaret-cli: -x.jad: File not found\n");
}

// "LINE:tag" for every finding of one file in the output, with ":w" for a warning and ":n" for
// a note.
std::map<std::string, std::vector<std::string>> FindingsByFolder(const std::string& out) {
  std::map<std::string, std::vector<std::string>> found;
  for (const std::string& line : Lines(out)) {
    size_t colon = line.find(".jad:");
    if (colon == std::string::npos) colon = line.find(".jar!/META-INF/MANIFEST.MF:");
    if (colon == std::string::npos) colon = line.find(".jar:");
    size_t lineAt = line.find(':', colon) + 1;
    size_t severityAt = line.find(": ", lineAt);
    if (colon == std::string::npos || severityAt == std::string::npos) continue;
    std::string folder = line.substr(0, line.find('/'));
    std::string where = line.compare(colon, 6, ".jar!/") == 0 ? "mf:" : "";
    std::string tag = line.substr(line.rfind('[') + 1);
    tag.pop_back();
    bool warning = line.compare(severityAt, 10, ": warning:") == 0;
    bool note = line.compare(severityAt, 7, ": note:") == 0;
    found[folder].push_back(where + line.substr(lineAt, severityAt - lineAt) + ":" + tag +
                            (warning ? ":w"
                             : note  ? ":n"
                                     : ""));
  }
  return found;
}

// The descriptors that each suite's own build tool wrote, with what they truly have: icons
// and classes that are not in the JAR, a stale size, an unexpanded URL, library JARs that
// hold no MIDlet, vendor attributes.
TEST(CheckCommand, TheDescriptorsThatRealToolsWroteGiveTheFindingsTheyHave) {
  CommandResult real = RunCommand("cd " + ShellQuote(test::FixturePath("real-jars")) + " && " +
                                  Cli() + " check */*.jad");
  EXPECT_EQ(real.exitCode, 1) << real.err;
  EXPECT_EQ(real.err, "");
  std::map<std::string, std::vector<std::string>> expected = {
      // Neither file gives MicroEdition-Profile or -Configuration.
      {"ant141-jtreversi", {"0:required", "0:required"}},
      // Its URL is the Windows path where the suite was built.
      {"ant153-mobcon", {"4:url"}},
      // Only the descriptor has MIDlet-Name and -Vendor.
      {"eclipseme-asteroids", {"mf:0:required", "mf:0:required"}},
      {"ktoolbar25-bierwuerfel", {"1:midlet:w", "mf:6:midlet:w"}},
      {"ktoolbar25-procenty", {"1:midlet:w", "mf:3:midlet:w"}},
      {"sdkmobile-opentty", {"8:midlet:w", "10:reserved:w", "mf:10:midlet:w", "mf:12:reserved:w"}},
      // Signed: the signature verifies, but the certificate expired long ago.
      {"netbeans-sokoban", {"2:chain", "3:trust:n"}},
      {"netbeans55-boomstick", {"2:chain", "3:trust:n"}},
  };
  EXPECT_EQ(FindingsByFolder(real.out), expected);
  EXPECT_EQ(Lines(real.out).size(), 19u + 17u + 1u);
  EXPECT_EQ(Lines(real.out).back(), "19 suites: 14 will install, 5 will not");

  CommandResult r2 = RunCommand("cd " + ShellQuote(test::FixturePath("realjars2")) + " && " +
                                Cli() + " check */*.orig.jad");
  EXPECT_EQ(r2.exitCode, 1) << r2.err;
  EXPECT_EQ(r2.err, "");
  std::map<std::string, std::vector<std::string>> found = FindingsByFolder(r2.out);
  std::map<std::string, std::vector<std::string>> pinned = {
      // The one stale descriptor.
      {"eclipseme-game", {"2:size"}},
      // Written by a J2ME Polish build that left its variable in, and signed.
      {"polish-openuat", {"4:jar", "9:trust:n", "10:chain"}},
      {"eclipseme-othello-midp", {"3:jar"}},
      // An http URL, and no Akatis.orig.jar: the JAR named like the URL's last part is taken.
      {"ktoolbar-akatis", {"3:midlet:w"}},
      {"ant-nokia-midlet-signer", {"10:syntax:w"}},
      {"eclipseme-rs2gprs", {"8:profile", "mf:7:profile"}},
      {"eclipseme-woodman", {"8:midlet"}},
      // A library: no MIDlet-1.
      {"eclipseme-archangel-j2me", {"0:required:w"}},
      {"ktoolbar-midletstore", {"1:midlet:w", "1:override:w", "mf:2:midlet:w"}},
      {"netbeans-java-lwuit", {"3:reserved:w"}},
      // Signed, and every attribute it shares with the manifest agrees; the certificate expired.
      {"intellij-jvnmobilegis", {"2:chain", "5:trust:n"}},
  };
  for (const auto& [folder, findings] : pinned) EXPECT_EQ(found[folder], findings) << folder;
  // No tool wrote a descriptor whose identity differs from its manifest's.
  for (const auto& [folder, findings] : found)
    for (const std::string& f : findings)
      EXPECT_TRUE(f.find(":identity") == std::string::npos &&
                  f.find(":signed") == std::string::npos)
          << folder << " " << f;
}

TEST(CheckCommand, TheDescriptorsThatJadWritesForRealSuitesHaveNoSyntaxSizeOrIdentityFinding) {
  TempDir dir;
  std::vector<std::string> jars;
  for (const char* set : {"real-jars", "realjars2"}) {
    std::string root = test::FixturePath(set);
    for (const std::string& relative : test::ListFiles(root)) {
      if (relative.size() < 4 || relative.compare(relative.size() - 4, 4, ".jar") != 0) continue;
      // A link in a folder of its own: the descriptor is written there, the fixture stays.
      std::string folder = std::string(set) + "-" + relative.substr(0, relative.find('/'));
      ::mkdir((dir / folder).c_str(), 0777);
      std::string jar = dir / folder + relative.substr(relative.find('/'));
      ASSERT_EQ(::symlink((root + "/" + relative).c_str(), jar.c_str()), 0);
      jars.push_back(ShellQuote(jar));
    }
  }
  ASSERT_EQ(jars.size(), 19u + 182u);
  std::string list;
  for (const std::string& jar : jars) list += " " + jar;
  CommandResult written = RunCommand(Cli() + " jad" + list);
  ASSERT_EQ(written.exitCode, 0) << written.err;

  CommandResult run =
      RunCommand("cd " + ShellQuote(dir.Path()) + " && " + Cli() + " check */*.jad");
  EXPECT_EQ(run.err, "");
  const std::regex summary(": ([0-9]+) errors?, [0-9]+ warnings? \\(with ");
  // Each finding without its file and line, by folder, for the descriptor and the manifest.
  const std::regex finding("([^/]*)/[^:]*(\\.jad|!/META-INF/MANIFEST\\.MF):[0-9]+: (.*)");
  std::map<std::string, std::multiset<std::string>> onJad, onManifest;
  size_t summaries = 0;
  std::set<std::string> refused;
  const std::vector<std::string> lines = Lines(run.out);
  // The 7 that the reference installer refuses.
  EXPECT_EQ(lines.back(), std::to_string(jars.size()) + " suites: 194 will install, 7 will not");
  for (const std::string& line : std::vector<std::string>(lines.begin(), lines.end() - 1)) {
    std::smatch m;
    if (std::regex_search(line, m, summary)) {
      ++summaries;
      if (m[1] != "0") refused.insert(line.substr(0, line.find('/')));
    } else if (!std::regex_match(line, m, finding)) {
      ADD_FAILURE() << "not a finding on the descriptor or the manifest: " << line;
    } else {
      (m[2] == ".jad" ? onJad : onManifest)[m[1]].insert(m[3]);
    }
    for (const char* tag : {"[syntax]", "[size]", "[identity]", "[signed]", "[override]"})
      EXPECT_EQ(line.find(tag), std::string::npos) << line;
  }
  EXPECT_EQ(summaries, jars.size());
  // The suites that the reference installer refuses, and no others: a suite without MIDlet-1
  // is installed (a library), and so has only a warning.
  EXPECT_EQ(refused, (std::set<std::string>{
                         "real-jars-ant141-jtreversi", "real-jars-ant153-mobcon",
                         "real-jars-eclipseme-asteroids", "realjars2-eclipseme-planegame",
                         "realjars2-eclipseme-rs2gprs", "realjars2-netbeans-atm-viet-nam-2",
                         "realjars2-unknown-feature-wallet-jme-2"}));
  // The rest are what the suite truly has: its manifest has the same finding, or the
  // attribute is in neither file.
  for (const auto& [folder, findings] : onJad) {
    for (const std::string& f : findings) {
      if (f.find(" is in neither the descriptor nor the manifest") != std::string::npos) continue;
      std::string twin = f;
      const std::string own = "; a descriptor must have it";
      if (size_t at = twin.find(own); at != std::string::npos)
        twin.replace(at, own.size(), "; a manifest must have it");
      EXPECT_EQ(onManifest[folder].count(twin), findings.count(f)) << folder << ": " << f;
    }
  }
}

// The real signed suites: each signature verifies over its JAR with the suite's own chain,
// and no chain ends at a root of an empty store.
TEST(CheckCommand, RealSignedSuitesVerifyAndFailAnEmptyTrustStore) {
  TempDir store;
  const std::string suites[] = {
      "real-jars/netbeans-sokoban/Sokoban.jad",
      "real-jars/netbeans55-boomstick/BoomstickSE.jad",
      "realjars2/intellij-jvnmobilegis/JVNMobileGIS.orig.jad",
      "realjars2/jartool-j2me-demo-examles/Classic Tetris.orig.jad",
      "realjars2/polish-openuat/Generic-multi-bt_dh-demo.orig.jad",
      "realjars2/polish-openuat-2/Nokia-N95-shakeme-DEMOSET1.orig.jad",
  };
  for (const std::string& suite : suites) {
    SCOPED_TRACE(suite);
    CommandResult run = RunCommand(Cli() + " check --trust " + ShellQuote(store.Path()) + " " +
                                   ShellQuote(test::FixturePath(suite)));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.find("[signature]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("which is none of the trusted roots"), std::string::npos) << run.out;
    // Their certificates expired years ago.
    EXPECT_NE(run.out.find(" expired on "), std::string::npos) << run.out;
    CommandResult certs = RunCommand(Cli() + " certs " + ShellQuote(test::FixturePath(suite)));
    EXPECT_EQ(certs.exitCode, 0) << certs.out;
    EXPECT_NE(certs.out.find(": chain 1, 1 certificate\n  1-1 subject: "), std::string::npos)
        << certs.out;
  }
  // A changed JAR: the same descriptor with another suite's JAR beside it.
  TempDir dir;
  test::WriteFile(dir / "Sokoban.jad",
                  test::ReadFile(test::FixturePath("real-jars/netbeans-sokoban/Sokoban.jad")));
  ASSERT_EQ(::symlink(test::FixturePath("real-jars/netbeans55-boomstick/BoomstickSE.jar").c_str(),
                      (dir / "Sokoban.jar").c_str()),
            0);
  CommandResult changed = RunCommand(Cli() + " check " + ShellQuote(dir / "Sokoban.jad"));
  EXPECT_NE(changed.out.find("MIDlet-Jar-RSA-SHA1 does not verify over the JAR's bytes"),
            std::string::npos)
      << changed.out;
}

TEST(CheckCommand, TrustAndDeviceOptions) {
  struct {
    std::string args;
    int exitCode;
    std::string err;
  } cases[] = {
      {"--device MIDP-2.0 x.jad", 2,
       "velmaret-cli: --device needs PROFILE,CONFIGURATION (such as MIDP-2.0,CLDC-1.0)"},
      {"--device MIDP-2.x,CLDC-1.0 x.jad", 2, "velmaret-cli: --device needs PROFILE,"},
      {"x.jad --device", 2, "velmaret-cli: --device needs PROFILE,CONFIGURATION"},
      {"x.jad --trust", 2, "velmaret-cli: --trust needs a file or folder"},
      {"--trust /nonexistent/roots.pem x.jad", 2,
       "velmaret-cli: /nonexistent/roots.pem: No such file"},
  };
  for (const auto& c : cases) {
    CommandResult run = RunCommand(Cli() + " check " + c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.args;
  }
  TempDir dir;
  test::WriteFile(dir / "notes.txt", std::string("not a certificate\n"));
  CommandResult notStore =
      RunCommand(Cli() + " check --trust " + ShellQuote(dir / "notes.txt") + " x.jad");
  EXPECT_EQ(notStore.exitCode, 2);
  EXPECT_EQ(notStore.err, "velmaret-cli: " + dir / "notes.txt" + ": holds no PEM certificate\n");
}

}  // namespace
}  // namespace velmaret
