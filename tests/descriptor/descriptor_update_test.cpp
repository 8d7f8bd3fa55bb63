/*
 * Checks how UpdateDescriptor merges a freshly made descriptor with the old one, the JAR's
 * signature and the caller's edits. The plain text gives the base and its order, attributes that
 * only the old text has follow, and set and unset edits come last. Old text that is no descriptor
 * gives refused with a fault instead, and EditsFault judges edits on their own, with an empty
 * string for good ones. The signature test needs the openssl and base64 commands, as it signs a
 * JAR in a temporary folder.
 */
#include "descriptor/descriptor_update.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

const std::string kPlain =
    "MIDlet-Jar-Size: 100\r\nMIDlet-Jar-URL: game.jar\r\nMIDlet-Name: Game\r\n"
    "MIDlet-Version: 1.0\r\n";

TEST(UpdateDescriptorTest, CarriesWhatOnlyTheOldDescriptorHeld) {
  struct Case {
    const char* name;
    std::string old;
    std::string added;  // after kPlain (or the whole result when it starts with "MIDlet-Jar-")
  } cases[] = {
      {"nothing of its own", "MIDlet-Name: Old\r\nMIDlet-Version: 0.9\r\n", ""},
      {"own attributes in their order, trimmed, LF ends made CR LF",
       "TestMode:  on \t\nMIDlet-Name: Old\nGlu-Cheats-Enable:\ttrue\n",
       "TestMode: on\r\nGlu-Cheats-Enable: true\r\n"},
      {"a name given twice is carried once, with its first value", "Key: first\r\nKey: second\r\n",
       "Key: first\r\n"},
      {"names compare case-sensitively", "midlet-name: lower\r\n", "midlet-name: lower\r\n"},
      {"size and a relative URL come from the JAR",
       "MIDlet-Jar-Size: 7\r\nMIDlet-Jar-URL: old.jar\r\nX: 1\r\n", "X: 1\r\n"},
      {"an absolute URL stays", "MIDlet-Jar-URL: https://example.com/g/game.jar\r\n",
       "MIDlet-Jar-Size: 100\r\nMIDlet-Jar-URL: https://example.com/g/game.jar\r\n"
       "MIDlet-Name: Game\r\nMIDlet-Version: 1.0\r\n"},
      {"a URL with one letter of scheme is no absolute one", "MIDlet-Jar-URL: c://x.jar\r\n", ""},
      {"empty lines, a last line without its end and a byte order mark",
       "\xEF\xBB\xBFMIDlet-1: G, , G\r\n\r\n  \r\nMicroEdition-Profile: MIDP-2.0",
       "MIDlet-1: G, , G\r\nMicroEdition-Profile: MIDP-2.0\r\n"},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    // No row has a signature line, so a path without a JAR behind it must not change the result.
    TDescriptorUpdate update = UpdateDescriptor(kPlain, c.old, "/nonexistent.jar", {});
    EXPECT_FALSE(update.refused) << c.name << ": " << update.fault;
    // Just the row with the absolute URL starts with MIDlet-Jar-. Its URL replaces game.jar inside
    // the base, so the result cannot be written as kPlain plus something.
    std::string expected =
        std::string(c.added).rfind("MIDlet-Jar-", 0) == 0 ? c.added : kPlain + c.added;
    EXPECT_EQ(update.bytes, expected) << c.name;
    EXPECT_FALSE(update.signatureDropped) << c.name;
  }
  // A manifest's line without a name, as an earlier run copied it, is no reason to refuse.
  const std::string odd = kPlain + "Just text\r\n";
  // The same text is both base and old descriptor, so the nameless line must come out once and not
  // be appended again.
  TDescriptorUpdate rerun = UpdateDescriptor(odd, odd, "", {});
  EXPECT_FALSE(rerun.refused) << rerun.fault;
  EXPECT_EQ(rerun.bytes, odd);
  // Without an old descriptor, and with --fresh, the plain one stands as it is.
  EXPECT_EQ(UpdateDescriptor(kPlain, std::nullopt, "", {}).bytes, kPlain);
  TDescriptorEdits fresh;
  fresh.fresh = true;
  EXPECT_EQ(UpdateDescriptor(kPlain, std::string("\x01\x02"), "", fresh).bytes, kPlain);
}

TEST(UpdateDescriptorTest, RefusesAFileThatIsNoDescriptor) {
  const char* cases[] = {
      "PK\x03\x04\x00\x00",              // binary
      "Name: caf\xE9\r\n",               // not UTF-8
      "MIDlet-Name: A\r\nold text\r\n",  // a line that is not name: value
      " indented: value\r\n",
      ": no name\r\n",
  };
  for (const char* old : cases) {
    std::string text = old;
    // A std::string built from a char pointer ends at the first zero byte, here after four
    // characters. Assigning with a length brings in all six, zeros included.
    if (text.rfind("PK", 0) == 0) text.assign(old, 6);
    TDescriptorUpdate update = UpdateDescriptor(kPlain, text, "", {});
    EXPECT_TRUE(update.refused) << old;
    EXPECT_FALSE(update.fault.empty()) << old;
  }
}

TEST(UpdateDescriptorTest, EditsApplyLastAndBadOnesAreRefused) {
  TDescriptorEdits edits;
  // MIDlet-Name is replaced where the base has it and Key where the old descriptor's line was
  // carried to, while Added, found in neither, goes to the end. Unsetting Missing, which neither
  // text has, changes nothing.
  edits.set = {{"MIDlet-Name", "New"}, {"Added", "x y"}, {"Key", "set"}};
  edits.unset = {"MIDlet-Version", "Missing"};
  TDescriptorUpdate update =
      UpdateDescriptor(kPlain, std::string("Key: old\r\nOther: 1\r\n"), "", edits);
  EXPECT_EQ(update.bytes,
            "MIDlet-Jar-Size: 100\r\nMIDlet-Jar-URL: game.jar\r\nMIDlet-Name: New\r\n"
            "Key: set\r\nOther: 1\r\nAdded: x y\r\n");

  struct Fault {
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<std::string> unset;
    std::string urlBase;
  } faults[] = {
      {{{"Bad Name", "v"}}, {}, ""},
      {{{"Semi;colon", "v"}}, {}, ""},
      {{{"", "v"}}, {}, ""},
      {{{"Good", "line\nbreak"}}, {}, ""},
      {{{"Good", "tab\tinside"}}, {}, ""},
      {{{"MIDlet-Jar-Size", "1"}}, {}, ""},
      {{}, {"MIDlet-Jar-URL"}, ""},
      {{}, {"a/b"}, ""},
      {{}, {}, "ftp://example.com/"},
      {{}, {}, "example.com/games"},
      {{}, {}, "http:///nohost"},
  };
  for (const Fault& f : faults) {
    TDescriptorEdits bad;
    bad.set = f.set;
    bad.unset = f.unset;
    bad.urlBase = f.urlBase;
    EXPECT_NE(EditsFault(bad), "") << (f.set.empty() ? "" : f.set[0].first) << f.urlBase;
  }
  TDescriptorEdits good;
  // An empty value and letters beyond ASCII in a name or value are allowed, unlike the line break
  // and the tab in the rows above.
  good.set = {{"Nokia-MIDlet-Category", "Game"}, {"Empty", ""}, {"Unicode-\xC3\xA9", "\xC3\xA9"}};
  good.unset = {"TestMode"};
  good.urlBase = "https://example.com/dl";
  EXPECT_EQ(EditsFault(good), "");
}

// Output of a shell command that must succeed, without its line break.
std::string Shell(const std::string& command) {
  test::CommandResult r = RunCommand(command);
  // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
  // command the test goes on with whatever was printed.
  EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

TEST(UpdateDescriptorTest, KeepsTheSignatureOnlyWhileItVerifies) {
  TempDir dir;
  const std::string jar = dir / "game.jar";
  test::WriteFile(jar, test::InstallableJar());
  const std::string key = ShellQuote(dir / "key.pem"), cert = ShellQuote(dir / "cert.pem");
  Shell("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Test -days 2 -keyout " + key +
        " -out " + cert + " 2>/dev/null");
  // The signature covers the SHA-1 digest of the JAR's whole bytes, so it has to be made after the
  // file is written. With -w0 base64 does not wrap, which keeps the value on one descriptor line.
  const std::string signature =
      Shell("openssl dgst -sha1 -sign " + key + " " + ShellQuote(jar) + " | base64 -w0");
  const std::string certificate = Shell("openssl x509 -in " + cert + " -outform DER | base64 -w0");
  const std::string signatureLines =
      "MIDlet-Certificate-1-1: " + certificate + "\r\nMIDlet-Jar-RSA-SHA1: " + signature + "\r\n";
  // The second certificate is cut to 40 characters and cannot be a whole one, yet it is carried
  // while the signature verifies. The name ending in x has no number there, so it does not count
  // as a signature line and outlives a dropped signature.
  const std::string old = "MIDlet-Name: Game\r\n" + signatureLines +
                          "MIDlet-Certificate-1-2: " + certificate.substr(0, 40) +
                          "\r\nMIDlet-Certificate-x: kept\r\n";

  TDescriptorUpdate update = UpdateDescriptor(kPlain, old, jar, {});
  EXPECT_FALSE(update.signatureDropped);
  EXPECT_EQ(update.bytes, kPlain + signatureLines + "MIDlet-Certificate-1-2: " +
                              certificate.substr(0, 40) + "\r\nMIDlet-Certificate-x: kept\r\n");

  // The JAR changed since it was signed: every signature line goes, the rest stays.
  test::Bytes bytes = test::ReadFile(jar);
  // One more byte gives another digest while the descriptor text stays the same, so the JAR alone
  // causes the drop.
  bytes.push_back(0);
  test::WriteFile(jar, bytes);
  update = UpdateDescriptor(kPlain, old, jar, {});
  EXPECT_TRUE(update.signatureDropped);
  EXPECT_EQ(update.bytes, kPlain + "MIDlet-Certificate-x: kept\r\n");
}

}  // namespace
}  // namespace velmaret
