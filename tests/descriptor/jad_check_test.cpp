/*
 * Checks what CheckSuite reports about a .jad and JAR pair or about a JAR alone. The tests build
 * small files in a temporary folder, with a descriptor beside the JAR where the case needs one,
 * and hand a path to CheckSuite together with a TUnJar. Faults of the suite come back as findings,
 * which Brief shortens to text for comparison, while a path that cannot be read raises
 * EInOutError. The large table varies a sound suite; the separate tests after it cover pairing,
 * damaged JARs, odd entries and the state of the passed TUnJar.
 */
#include "descriptor/jad_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "descriptor/pending_jad.h"
#include "platform/exception.h"
#include "support/check_brief.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Brief;
using test::TempDir;
using test::ZipBuilder;

// A suite that passes every check; the cases change one thing in it.
const std::string kJad =
    "MIDlet-Name: Game\r\n"                       // 1
    "MIDlet-Version: 1.0.2\r\n"                   // 2
    "MIDlet-Vendor: Me\r\n"                       // 3
    "MIDlet-Jar-URL: game.jar\r\n"                // 4
    "MIDlet-Jar-Size: {size}\r\n"                 // 5
    "MIDlet-1: Game, /icon.png, com.me.Game\r\n"  // 6
    "MicroEdition-Profile: MIDP-2.0\r\n"          // 7
    "MicroEdition-Configuration: CLDC-1.1\r\n";   // 8
// The numbers at the line ends are the ones findings cite, and a change that adds or removes a
// line moves those after it. The closing empty line ends the main section, so
// ManifestPerEntrySectionsIgnored can append entries that lie outside it.
const std::string kManifest =
    "Manifest-Version: 1.0\r\n"                   // 1
    "MIDlet-Name: Game\r\n"                       // 2
    "MIDlet-Version: 1.0.2\r\n"                   // 3
    "MIDlet-Vendor: Me\r\n"                       // 4
    "MIDlet-1: Game, /icon.png, com.me.Game\r\n"  // 5
    "MicroEdition-Profile: MIDP-2.0\r\n"          // 6
    "MicroEdition-Configuration: CLDC-1.1\r\n"    // 7
    "\r\n";

// Changes the first match only. A text that is not there throws, so a case cannot silently test
// the unchanged suite. The table below calls this while it is being built, before main, where the
// exception ends the whole test program.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("no " + from);
  return text.replace(at, from.size(), to);
}
std::string Jad(const std::string& from, const std::string& to) { return Replaced(kJad, from, to); }
std::string Mf(const std::string& from, const std::string& to) {
  return Replaced(kManifest, from, to);
}

struct SuiteCase {
  const char* name;
  // The text must still contain {size}, even in the size cases, because the test fills it in
  // through Replaced, which throws otherwise. SizeDiffers writes 1{size}, so a JAR of 700 bytes
  // would be declared as 1700.
  std::optional<std::string> jad;  // "{size}" becomes the JAR's size; none: no .jad
  std::string manifest;
  std::vector<std::string> findings;
  bool checkJar = false;  // check game.jar instead of game.jad
  TDeviceProfile device = {};
};

void PrintTo(const SuiteCase& c, std::ostream* os) { *os << c.name; }

const SuiteCase kSuiteCases[] = {
    {"Sound", kJad, kManifest, {}},
    {"SoundJarAlone", std::nullopt, kManifest, {}, true},
    {"SoundJarWithItsJad", kJad, kManifest, {}, true},
    {"JadContinuationLine",
     Jad("Me\r\n", "M\r\n e\r\n"),
     Mf("Me\r\n", "M\r\n e\r\n"),
     {"jad:3:identity:905", "jad:4:syntax:906"}},
    {"JadAttributeTwice",
     Jad("MIDlet-1:", "MIDlet-Jar-URL: game.jar\r\nMIDlet-1:"),
     kManifest,
     {"jad:6:syntax:w"}},
    // The last value is the one in force.
    {"JadAttributeTwiceTheLastWins",
     Jad("MIDlet-1:", "MIDlet-Version: 1.1\r\nMIDlet-1:"),
     kManifest,
     {"jad:6:syntax:w", "jad:6:identity:905"}},
    {"ManifestSyntaxAfterUnfolding",
     kJad,
     Mf("Manifest-Version: 1.0\r\n", "Bad Name: 1\r\n"),
     {"mf:1:syntax:906"}},
    {"ManifestWrappedLinesAreJoined",
     kJad,
     Mf("MIDlet-1: Game, /icon.png, com.me.Game", "MIDlet-1: Game, /icon.png, com.m\r\n e.Game"),
     {}},
    {"ManifestPerEntrySectionsIgnored",
     kJad,
     kManifest + "Name: a.class\r\nSHA1-Digest: x\r\n\r\nName: b.class\r\nSHA1-Digest: y\r\n",
     {}},
    {"JadRequiredMissing",
     Jad("MIDlet-Vendor: Me\r\n", ""),
     Mf("MIDlet-Vendor: Me\r\n", ""),
     {"jad:0:required:906", "mf:0:required:906"}},
    {"JadRequiredEmpty",
     Jad("MIDlet-Jar-URL: game.jar", "MIDlet-Jar-URL:"),
     kManifest,
     {"jad:4:required:906"}},
    {"ManifestRequiredMissing", kJad, Mf("MIDlet-Name: Game\r\n", ""), {"mf:0:required:906"}},
    {"RequiredInNeither",
     Jad("MicroEdition-Profile: MIDP-2.0\r\n", ""),
     Mf("MicroEdition-Profile: MIDP-2.0\r\n", ""),
     {"jad:0:required:907"}},
    {"ConfigurationInNeither",
     Jad("MicroEdition-Configuration: CLDC-1.1\r\n", ""),
     Mf("MicroEdition-Configuration: CLDC-1.1\r\n", ""),
     {"jad:0:required:907"}},
    // Libraries come as suites without a MIDlet; installers take them.
    {"MidletOneInNeither",
     Jad("MIDlet-1: Game, /icon.png, com.me.Game\r\n", ""),
     Mf("MIDlet-1: Game, /icon.png, com.me.Game\r\n", ""),
     {"jad:0:required:w"}},
    {"RequiredInTheManifestOnly",
     Jad("MIDlet-1: Game, /icon.png, com.me.Game\r\n", ""),
     kManifest,
     {}},
    {"RequiredMissingFromAJarAlone",
     std::nullopt,
     Mf("MIDlet-1: Game, /icon.png, com.me.Game\r\n", ""),
     {"mf:0:required:w"},
     true},
    {"SizeDiffers", Jad("{size}", "1{size}"), kManifest, {"jad:5:size:904"}},
    {"SizeNotDecimal", Jad("{size}", "{size} bytes"), kManifest, {"jad:5:size:904"}},
    {"SizeTooLarge", Jad("{size}", "99999999999999999999999{size}"), kManifest, {"jad:5:size:904"}},
    {"SizeWithLeadingZeros", Jad("{size}", "000{size}"), kManifest, {}},
    {"IdentityDiffers", Jad("1.0.2", "1.0.3"), kManifest, {"jad:2:identity:905"}},
    {"IdentityDiffersInSpacesOnly", kJad, Mf("MIDlet-Vendor: Me", "MIDlet-Vendor:  Me "), {}},
    {"SignedValueDiffers",
     Jad("MIDlet-Version", "MIDlet-Jar-RSA-SHA1: c2ln\r\nMIDlet-Version") +
         "MIDlet-Data-Size: 1\r\n",
     Mf("CLDC-1.1\r\n", "CLDC-1.1\r\nMIDlet-Data-Size: 2\r\n"),
     {"jad:2:signature:909", "jad:10:signed:905"}},
    {"UnsignedValueOverridden",
     kJad + "MIDlet-Data-Size: 1\r\n",
     Mf("CLDC-1.1\r\n", "CLDC-1.1\r\nMIDlet-Data-Size: 2\r\n"),
     {"jad:9:override:w"}},
    {"VersionOfFourParts",
     Jad("1.0.2", "1.0.2.1"),
     Mf("1.0.2", "1.0.2.1"),
     {"jad:2:version:906", "mf:3:version:906"}},
    {"VersionNotNumbers",
     Jad("1.0.2", "1.0b"),
     Mf("1.0.2", "1.0b"),
     {"jad:2:version:906", "mf:3:version:906"}},
    // JSR 118 allows two digits; installers take more.
    {"VersionOfThreeDigits",
     Jad("1.0.2", "1.100"),
     Mf("1.0.2", "1.100"),
     {"jad:2:version:w", "mf:3:version:w"}},
    {"MidletGap", kJad + "MIDlet-3: Other, , com.me.Game\r\n", kManifest, {"jad:9:midlet:w"}},
    {"MidletNumbersFromBothFiles",
     kJad + "MIDlet-3: Other, , com.me.Game\r\n",
     Mf("CLDC-1.1\r\n", "CLDC-1.1\r\nMIDlet-2: Two, , com.me.Game\r\n"),
     {}},
    {"MidletNotThreeParts",
     Jad("Game, /icon.png, com.me.Game", "Game, com.me.Game"),
     kManifest,
     {"jad:6:midlet:906", "jad:6:override:w"}},
    {"MidletWithoutName",
     Jad("Game, /icon.png", " , /icon.png"),
     kManifest,
     {"jad:6:midlet:906", "jad:6:override:w"}},
    {"MidletClassMissing",
     Jad("com.me.Game", "com.me.Gone"),
     kManifest,
     {"jad:6:midlet:907", "jad:6:override:w"}},
    {"MidletIconMissing",
     Jad("/icon.png", "/gone.png"),
     kManifest,
     {"jad:6:midlet:w", "jad:6:override:w"}},
    {"MidletIconWithoutSlashIsFromTheRoot",
     Jad("/icon.png", "icon.png"),
     kManifest,
     {"jad:6:override:w"}},
    {"MidletIconMissingInMidletIcon",
     kJad + "MIDlet-Icon: /gone.png\r\n",
     kManifest,
     {"jad:9:midlet:w"}},
    {"ProfileNotMidp",
     Jad("MIDP-2.0", "MIDP-2.0 IMP-1.0"),
     kManifest,
     {"jad:7:profile:908", "jad:7:override:w"}},
    {"ProfileList", Jad("MIDP-2.0", "MIDP-1.0  MIDP-2.1\tMIDP-2"), kManifest, {"jad:7:override:w"}},
    {"ProfileAboveTheDevice",
     Jad("MIDP-2.0", "MIDP-3.0"),
     Mf("MIDP-2.0", "MIDP-3.0"),
     {"jad:7:profile:908", "mf:6:profile:908"}},
    {"ProfileAboveAnOlderDevice",
     kJad,
     kManifest,
     {"jad:8:profile:908", "mf:7:profile:908"},
     false,
     TDeviceProfile{"MIDP-2.0", "CLDC-1.0"}},
    {"ProfileOfANewerDevice", kJad, kManifest, {}, false, TDeviceProfile{"MIDP-3.0", "CLDC-8"}},
    {"ConfigurationNotCldc",
     kJad,
     Mf("CLDC-1.1", "CDC-1.1"),
     {"jad:8:override:w", "mf:7:profile:908"}},
    {"DataSizeNotANumber", kJad + "MIDlet-Data-Size: lots\r\n", kManifest, {"jad:9:data-size:906"}},
    {"DataSizeANumber", kJad + "MIDlet-Data-Size: 4096\r\n", kManifest, {}},
    {"ReservedName",
     kJad + "MIDlet-Touch-Support: true\r\nNokia-MIDlet-Category: Game\r\n",
     kManifest,
     {"jad:9:reserved:w"}},
    {"ReservedCaseSpelling",
     Jad("MIDlet-Vendor", "MIDlet-vendor"),
     kManifest,
     {"jad:0:required:906", "jad:3:reserved:w"}},
    {"UrlEscapingAControlCharacter",
     Jad("MIDlet-Jar-URL: game.jar", "MIDlet-Jar-URL: game.jar%00x"),
     kManifest,
     {"jad:4:url:906", "jad:4:jar:907", "jad:4:url:w"}},
    {"DefinedNumberedNames",
     kJad + "MIDlet-Push-1: sms://:5000, com.me.Game, *\r\nMIDlet-Certificate-1-2: x\r\n",
     kManifest,
     {}},
};

class SuiteCheckTest : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(SuiteCheckTest, GivesTheFindingsOfTheSuite) {
  const SuiteCase& c = GetParam();
  TempDir dir;
  // The JAR is built first, since the .jad must state its final length. Class and icon hold just
  // four bytes each: the sound cases pass with them, so what counts here is that the entries
  // exist.
  test::Bytes jar = ZipBuilder()
                        .Add("META-INF/", "")
                        .Add("META-INF/MANIFEST.MF", c.manifest, 8)
                        .Add("com/me/Game.class", "\xCA\xFE\xBA\xBE")
                        .Add("icon.png", "\x89PNG")
                        .Build();
  test::WriteFile(dir / "game.jar", jar);
  if (c.jad)
    test::WriteFile(dir / "game.jad", Replaced(*c.jad, "{size}", std::to_string(jar.size())));
  TUnJar unJar(nullptr);
  // Either path leads to the same pair: given game.jar, the check finds game.jad beside it, which
  // is why the expected descriptor and jar do not depend on checkJar.
  TSuiteCheck check =
      CheckSuite(dir / (c.checkJar ? "game.jar" : "game.jad"), unJar, {.device = c.device});
  EXPECT_EQ(Brief(check), c.findings);
  EXPECT_EQ(check.descriptor, c.jad ? dir / "game.jad" : "");
  EXPECT_EQ(check.jar, dir / "game.jar");
  EXPECT_TRUE(check.jarFound);
  // Two files for a pair and one for a lone JAR; one more would mean that the check unpacked
  // something.
  EXPECT_EQ(test::ListFiles(dir.Path()).size(), c.jad ? 2u : 1u);  // nothing written
}

INSTANTIATE_TEST_SUITE_P(Cases, SuiteCheckTest, ::testing::ValuesIn(kSuiteCases),
                         [](const auto& info) { return std::string(info.param.name); });

test::Bytes SoundJar(const std::string& manifestName = "META-INF/MANIFEST.MF") {
  return ZipBuilder()
      .Add(manifestName, kManifest, 8)
      .Add("com/me/Game.class", "\xCA\xFE\xBA\xBE")
      .Add("icon.png", "\x89PNG")
      .Build();
}

TEST(SuiteCheckTest, OfTwoManifestsTheOneJadTakesIsCheckedAndTheSecondIsAnError) {
  TempDir dir;
  // The copies differ in MIDlet-Version, 9.9.9 in the first and 1.0.2 in the second. If PrepareJad
  // and CheckSuite took different copies, the descriptor would disagree with the manifest and an
  // identity finding would join the one expected.
  test::WriteFile(dir / "game.jar", ZipBuilder()
                                        .Add("META-INF/MANIFEST.MF", Mf("1.0.2", "9.9.9"), 8)
                                        .Add("META-INF/MANIFEST.MF", kManifest, 8)
                                        .Add("com/me/Game.class", "\xCA\xFE\xBA\xBE")
                                        .Add("icon.png", "\x89PNG")
                                        .Build());
  TUnJar unJar(nullptr);
  PrepareJad(unJar, dir / "game.jar").Commit();
  const TSuiteCheck check = CheckSuite(dir / "game.jad", unJar);
  EXPECT_EQ(Brief(check), std::vector<std::string>{"jar:0:jar:907"});
  ASSERT_EQ(check.findings.size(), 1u);
  EXPECT_EQ(check.findings[0].status, 907);
  EXPECT_NE(check.findings[0].message.find("META-INF/MANIFEST.MF 2 times"), std::string::npos);
}

// The JAR's own faults: each is one "jar" finding on the JAR, and the manifest's checks are left
// out when its text could not be read whole.
TEST(SuiteCheckTest, AJarThatCannotBeReadIsAFindingWithTheReadersMessage) {
  // This text would give a syntax finding if it were checked. Findings on a manifest carry a path
  // that goes on with "!/" after the JAR's name, so the last loop of the test would catch one.
  test::ZipEntry badCrc = test::TextEntry("META-INF/MANIFEST.MF", "Bad Line\r\n", 8);
  badCrc.crc = 0x12345678;
  test::Bytes sound = SoundJar();
  // Sixty bytes hold the beginning of the first entry; the central directory, which ZIP keeps
  // after the entries, is gone.
  test::Bytes cut(sound.begin(), sound.begin() + 60);
  struct {
    const char* name;
    test::Bytes jar;
    std::string message;
  } cases[] = {
      {"CrcFails", ZipBuilder().Add(badCrc).Build(),
       "the archive reader reports 25151 File fails CRC check for META-INF/MANIFEST.MF"},
      {"NotAZip", test::ToBytes("just text"),
       "the file is not a JAR: the archive reader finds no ZIP archive in it"},
      {"NoManifest", ZipBuilder().Add("a.txt", "x").Build(), "the JAR has no META-INF/MANIFEST.MF"},
      {"CutShort", cut, "the JAR has no central directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::WriteFile(dir / "game.jar", c.jar);
    TUnJar unJar(nullptr);
    TSuiteCheck check = CheckSuite(dir / "game.jar", unJar);
    bool said = false;
    for (const TJadFinding& f : check.findings) {
      // Just the beginning is compared, because the message may go on and other findings may stand
      // beside this one.
      if (f.message.substr(0, c.message.size()) != c.message) continue;
      said = true;
      EXPECT_EQ(f.line, 0);
      EXPECT_EQ(f.tag, "jar");
      EXPECT_EQ(f.status, 907);
    }
    EXPECT_TRUE(said);
    for (const TJadFinding& other : check.findings) EXPECT_EQ(other.file, dir / "game.jar");
  }
}

TEST(SuiteCheckTest, TheManifestIsNamedAsStoredAndFoundInAnyLetterCase) {
  TempDir dir;
  std::string manifest = Replaced(kManifest, "MIDlet-Name", "MIDlet Name");
  test::WriteFile(dir / "game.jar", ZipBuilder().Add("meta-inf/Manifest.mf", manifest).Build());
  TUnJar unJar(nullptr);
  TSuiteCheck check = CheckSuite(dir / "game.jar", unJar);
  // The bad line, the name it lost, and the class and icon that this JAR does not hold.
  ASSERT_EQ(check.findings.size(), 4u);
  for (const TJadFinding& f : check.findings) {
    EXPECT_EQ(f.file, dir / "game.jar!/meta-inf/Manifest.mf");
    EXPECT_EQ(f.line, f.tag == "syntax" ? 2 : f.tag == "required" ? 0 : 5);
  }
}

// The reader decodes an entry whose stored attributes say folder but whose name has a file part
// without asking OnBegin; the check still writes nothing and takes such an entry as a file.
TEST(SuiteCheckTest, EntriesMarkedAsFoldersAreFilesAndNothingIsWritten) {
  TempDir dir;
  // If the check went by the file name alone, this entry would pass for a manifest and its text
  // would give a syntax finding.
  test::ZipEntry decoy = test::TextEntry("x/MANIFEST.MF", "Bad Line\r\n");
  decoy.externalAttr = 0x10;
  test::ZipEntry game = test::TextEntry("com/me/Game.class", "\xCA\xFE\xBA\xBE");
  // If the folder mark counted, com.me.Game would be reported as missing with 907, as in
  // MidletClassMissing.
  game.externalAttr = 0x10;
  test::WriteFile(dir / "game.jar", ZipBuilder()
                                        .Add(decoy)
                                        .Add("META-INF/MANIFEST.MF", kManifest)
                                        .Add(game)
                                        .Add("icon.png", "\x89PNG")
                                        .Build());
  TUnJar unJar(nullptr);
  EXPECT_EQ(Brief(CheckSuite(dir / "game.jar", unJar)), std::vector<std::string>{});
  EXPECT_EQ(test::ListFiles(dir.Path()), std::vector<std::string>{"game.jar"});
}

// A relative URL is taken from the descriptor's folder. For an HTTP URL or a Windows path the JAR
// can be found by the descriptor's own stem or by the file name in the URL, with escapes decoded
// and the query cut: x%201.jar?v=2 leads to "x 1.jar".
TEST(SuiteCheckTest, PairsADescriptorWithTheJarItsUrlNames) {
  struct {
    const char* name;
    std::string jarName;  // where the JAR lies
    std::string url;
    std::vector<std::string> findings;
  } cases[] = {
      {"Relative", "sub/other.jar", "sub/other.jar", {}},
      // found, but a device fetching it over HTTP asks for "my game.jar"
      {"PercentEscapes", "my game.jar", "my%20game.jar", {"jad:4:url:w"}},
      {"HttpUrlTakesTheSameStem", "game.jar", "http://example.com/dl/x.jar", {}},
      // No installer can fetch a Windows path; the JAR beside is checked.
      {"WindowsPathTakesTheSameStem", "game.jar", "C:\\build\\x.jar", {"jad:4:url:907"}},
      {"WindowsPathTakesItsFileName", "MobApp.jar", "D:/Dev/dist/MobApp.jar", {"jad:4:url:907"}},
      {"HttpUrlWithoutTheSameStemTakesTheUrlsFileName",
       "x 1.jar",
       "http://example.com/dl/x%201.jar?v=2",
       {}},
      {"NamedJarMissing", "other.jar", "gone.jar", {"jad:4:jar:907"}},
      {"NamedJarMissingTheOneBesideIsChecked", "game.jar", "gone.jar", {"jad:4:jar:907"}},
      {"AbsoluteUrlWithoutJarBeside", "other.jar", "http://example.com/game.jar", {"jad:4:jar:w"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ::mkdir((dir / "sub").c_str(), 0777);
    test::Bytes jar = SoundJar();
    test::WriteFile(dir / c.jarName, jar);
    test::WriteFile(dir / "game.jad", Replaced(Replaced(kJad, "game.jar", c.url), "{size}",
                                               std::to_string(jar.size())));
    TUnJar unJar(nullptr);
    TSuiteCheck check = CheckSuite(dir / "game.jad", unJar);
    EXPECT_EQ(Brief(check), c.findings);
    EXPECT_EQ(check.jarFound, check.jar == dir / c.jarName);
    // A jar finding at the head of the list says that the named JAR is missing. With gone.jar
    // named and other.jar on disk nothing is found; with game.jar on disk the finding stays, but
    // the JAR of the same stem is used, so jarFound is true.
    const bool namedJarMissing = !c.findings.empty() && c.findings[0].rfind("jad:4:jar", 0) == 0;
    EXPECT_EQ(check.jarFound, c.jarName == "game.jar" || !namedJarMissing);
  }
}

TEST(SuiteCheckTest, AJarWithADescriptorBesideItThatNamesAnotherJar) {
  TempDir dir;
  test::Bytes jar = SoundJar();
  test::WriteFile(dir / "game.jar", jar);
  test::WriteFile(dir / "game.jad", Replaced(Replaced(kJad, "game.jar", "game-2.jar"), "{size}",
                                             std::to_string(jar.size())));
  TUnJar unJar(nullptr);
  TSuiteCheck check = CheckSuite(dir / "game.jar", unJar);
  // The JAR that was given is the one checked, so a URL naming game-2.jar brings a single url
  // finding and no report of a missing JAR.
  EXPECT_EQ(Brief(check), std::vector<std::string>{"jad:4:url:w"});
  EXPECT_EQ(check.descriptor, dir / "game.jad");
  // A Windows path beside the JAR: the same descriptor, with the JAR checked.
  test::WriteFile(dir / "game.jad", Replaced(Replaced(kJad, "game.jar", "C:\\Dev\\game.jar"),
                                             "{size}", std::to_string(jar.size())));
  EXPECT_EQ(Brief(CheckSuite(dir / "game.jar", unJar)), std::vector<std::string>{"jad:4:url:907"});
}

TEST(SuiteCheckTest, AFileThatCannotBeReadRaisesWithItsName) {
  TempDir dir;
  ::mkdir((dir / "folder.jar").c_str(), 0777);
  test::WriteFile(dir / "lone.jar", SoundJar());
  ::mkdir((dir / "lone.jad").c_str(), 0777);  // the descriptor beside it is a folder
  TUnJar unJar(nullptr);
  // Each message starts with the path that failed. Missing files and folders throw rather than
  // give findings, so the caller receives no TSuiteCheck in these cases.
  struct {
    std::string path;
    std::string message;
  } cases[] = {
      {dir / "missing.jad", dir / "missing.jad: File not found"},
      {dir / "missing.jar", dir / "missing.jar: File not found"},
      {dir / "folder.jar", dir / "folder.jar: is a folder, not a .jad or JAR"},
      {dir.Path(), dir.Path() + ": is a folder, not a .jad or JAR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      CheckSuite(c.path, unJar);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A folder where the descriptor would be is no descriptor.
  EXPECT_EQ(CheckSuite(dir / "lone.jar", unJar).descriptor, "");
  // A link in a loop is one that cannot be read.
  test::WriteFile(dir / "loop.jar", SoundJar());
  // The link names itself, so opening it fails with ELOOP and not as a missing file. Such a
  // descriptor must raise an error instead of being passed over as absent, the way the folder
  // lone.jad is.
  ASSERT_EQ(::symlink("loop.jad", (dir / "loop.jad").c_str()), 0);
  try {
    CheckSuite(dir / "loop.jar", unJar);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message().rfind(dir / "loop.jad: ", 0), 0u) << e.Message();
  }
}

TEST(SuiteCheckTest, TheComponentGetsBackItsHandlersAndSelection) {
  TempDir dir;
  test::WriteFile(dir / "game.jar", ZipBuilder().Add("a.txt", "x").Build());
  TUnJar unJar(nullptr);
  // Shared by all three handlers: one call of any of them during the check spoils the zero
  // expected below.
  int calls = 0;
  unJar.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&,
                      int32_t) { ++calls; };
  unJar.OnBegin = [&](TZipCommon*, const std::string&, int32_t, bool&) { ++calls; };
  unJar.OnEnd = [&](TZipCommon*, const std::string&, bool) { ++calls; };
  // These values are compared one by one after the check, so whatever CheckSuite sets on the
  // component for its own run has to be undone before it returns.
  unJar.FileSpec() = {"*.txt"};
  unJar.ExcludeSpec() = {"b*"};
  unJar.SetRecurseDirs(false);
  unJar.SetOverwriteMode(TOverwriteMode::omSkip);
  unJar.SetTranslateOemChar(false);
  CheckSuite(dir / "game.jar", unJar);  // no manifest: a report-free run with findings
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(unJar.OnError && unJar.OnBegin && unJar.OnEnd);
  EXPECT_EQ(unJar.FileSpec(), (TStrings{"*.txt"}));
  EXPECT_EQ(unJar.ExcludeSpec(), (TStrings{"b*"}));
  EXPECT_FALSE(unJar.RecurseDirs());
  EXPECT_EQ(unJar.OverwriteMode(), TOverwriteMode::omSkip);
  EXPECT_FALSE(unJar.TranslateOemChar());
  // The test set no entry output before the check, so null shows that CheckSuite leaves none of
  // its own attached.
  EXPECT_EQ(unJar.EntryOutput(), nullptr);
}

}  // namespace
}  // namespace velmaret
