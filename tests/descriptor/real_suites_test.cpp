// The descriptors of the real MIDlet suites in the shared fixtures, against plain models of the
// rules on the manifest that unzip takes out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "descriptor/create_jad.h"
#include "support/descriptor_model.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

// Every JAR of a fixtures folder, as folder/name.
std::vector<std::string> JarsIn(const std::string& fixtures) {
  std::vector<std::string> jars;
  // The suffix test is case-sensitive and wants at least one character before the dot, so game.JAR
  // or a bare .jar would not count.
  for (const std::string& f : test::ListFiles(test::FixturePath(fixtures)))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jar") == 0) jars.push_back(f);
  return jars;
}

// The expected counts pin the fixtures down: a JAR that goes missing fails the test instead of
// quietly shrinking what it covers.
struct SuiteSet {
  const char* fixtures;
  size_t jars;
  size_t withoutDescriptorRules;  // manifests that the line rules alone copy as they are written
};

void PrintTo(const SuiteSet& set, std::ostream* os) { *os << set.fixtures; }

class RealSuitesTest : public ::testing::TestWithParam<SuiteSet> {};

TEST_P(RealSuitesTest, GiveTodaysBytesUnlessTheDescriptorRulesApply) {
  const SuiteSet& set = GetParam();
  std::vector<std::string> jars = JarsIn(set.fixtures);
  ASSERT_EQ(jars.size(), set.jars);
  size_t plain = 0;
  // One TUnJar serves the whole loop, so the JARs also test its reuse from one archive to the
  // next.
  TUnJar unJar1(nullptr);
  for (const std::string& relative : jars) {
    SCOPED_TRACE(relative);
    const std::string original = test::FixturePath(std::string(set.fixtures) + "/" + relative);
    // unzip gives a reading of the manifest that does not depend on TUnJar, so an extraction error
    // cannot hide on both sides of the comparison.
    test::CommandResult manifest =
        test::RunCommand("unzip -p " + test::ShellQuote(original) + " META-INF/MANIFEST.MF");
    ASSERT_EQ(manifest.exitCode, 0) << "unzip is needed: " << manifest.err;
    // The descriptor is written beside a link to the fixture, under the JAR's own name.
    test::TempDir dir;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name;
    // a/b.jar gives b.jar.
    const std::string name = relative.substr(relative.rfind('/') + 1);
    const std::string jar = dir / name;
    ASSERT_EQ(symlink(original.c_str(), jar.c_str()), 0);
    // The fresh folder holds no earlier descriptor, so the text expected below comes from the
    // JAR's size, its name and its manifest alone.
    TPendingJad pending = PrepareJad(unJar1, jar);
    pending.Commit();

    const test::DescriptorFeatures features = test::FeaturesOf(manifest.out);
    // ReadFile opens the link's target, so this is the size of the JAR and not of the link.
    const std::string head = "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(jar).size()) +
                             "\r\nMIDlet-Jar-URL: " + name + "\r\n";
    const std::string written = test::ToString(test::ReadFile(pending.DescriptorPath()));
    // The features found in the manifest choose the model: with none of them the line rules alone
    // must give the exact bytes, otherwise the descriptor rules must.
    if (!features.Any()) {
      ++plain;
      EXPECT_EQ(written, head + test::ByLineRules(manifest.out));
    } else {
      EXPECT_EQ(written, head + test::ByDescriptorRules(manifest.out));
    }
    // Two entries are the link and the descriptor; a third would be a leftover of the commit.
    EXPECT_EQ(test::ListFiles(dir.Path()).size(), 2u);
  }
  // Guards the choice of model itself: if FeaturesOf flagged more or fewer manifests, this count
  // would move even where both models agree on the bytes.
  EXPECT_EQ(plain, set.withoutDescriptorRules);
}

// The attributes of a descriptor's text: name to first value, without the spaces around it.
std::map<std::string, std::string> AttributesOf(const std::string& text) {
  std::map<std::string, std::string> attributes;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // getline splits at LF only, so the CR of a CR LF ending is still on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    // Lines without a colon, or with nothing before it, name no attribute.
    if (colon == std::string::npos || colon == 0) continue;
    std::string value = line.substr(colon + 1);
    // For a value of blanks only, the search gives npos and the erase empties the string; the next
    // line then erases from npos + 1, which is 0, and stays valid.
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    // emplace leaves an existing key alone, which is what keeps the first value of a repeated
    // name.
    attributes.emplace(line.substr(0, colon), value);
  }
  return attributes;
}

// The certificates count as part of the signature, since they are kept or dropped together with
// it.
bool IsSignature(const std::string& name) {
  return name == "MIDlet-Jar-RSA-SHA1" || name.rfind("MIDlet-Certificate-", 0) == 0;
}

// Whether the openssl command verifies the descriptor's signature over the JAR.
bool OpensslVerifies(const std::string& jar, const std::map<std::string, std::string>& old,
                     const test::TempDir& dir) {
  auto signature = old.find("MIDlet-Jar-RSA-SHA1");
  auto certificate = old.find("MIDlet-Certificate-1-1");
  // A descriptor that lacks either attribute counts as not verified, so a lone certificate is
  // expected to be dropped.
  if (signature == old.end() || certificate == old.end()) return false;
  test::WriteFile(dir / "sig.b64", signature->second);
  test::WriteFile(dir / "cert.b64", certificate->second);
  const std::string q = test::ShellQuote(dir.Path());
  // The commands are joined by &&, so exit code 0 needs each step to succeed and the digest to
  // match. The shell changes folder first, so a relative JAR path would be looked up in dir.
  return test::RunCommand("cd " + q +
                          " && base64 -di sig.b64 > sig && base64 -di cert.b64 | "
                          "openssl x509 -inform DER -pubkey -noout > pub.pem && "
                          "openssl dgst -sha1 -verify pub.pem -signature sig " +
                          test::ShellQuote(jar))
             .exitCode == 0;
}

struct ShippedSet {
  const char* fixtures;
  size_t descriptors;  // shipped descriptors beside the JAR of their stem
  size_t carrying;     // of them, those that hold attributes their manifest lacks
  size_t signedKept;   // those whose signature verifies and is kept
};

void PrintTo(const ShippedSet& set, std::ostream* os) { *os << set.fixtures; }

class ShippedDescriptorsTest : public ::testing::TestWithParam<ShippedSet> {};

// Puts a shipped descriptor beside a link to its JAR, creates the descriptor anew and looks at the
// attributes that the manifest does not supply. Ordinary ones must survive with their value;
// signature attributes must survive only if openssl verifies the old signature.
TEST_P(ShippedDescriptorsTest, KeepWhatOnlyTheyHeldAndSignaturesWhereTheyVerify) {
  const ShippedSet& set = GetParam();
  size_t descriptors = 0, carrying = 0, signedKept = 0;
  TUnJar unJar1(nullptr);
  for (const std::string& relative : test::ListFiles(test::FixturePath(set.fixtures))) {
    // The length check comes first because size() - 4 would wrap around for a shorter name and
    // compare would throw.
    if (relative.size() < 4 || relative.compare(relative.size() - 4, 4, ".jad") != 0) continue;
    const std::string base = test::FixturePath(std::string(set.fixtures) + "/");
    // A shipped descriptor lies beside its JAR as stem.jad, or as stem.orig.jad.
    std::string stem = relative.substr(0, relative.size() - 4);
    // game.orig.jad has lost .jad by now; game.orig is 9 long and is cut to 4, giving game.
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".orig") == 0)
      stem.resize(stem.size() - 5);
    // Descriptors without a JAR of their stem are passed over before the count.
    if (!test::PathExists(base + stem + ".jar")) continue;
    SCOPED_TRACE(relative);
    ++descriptors;
    test::TempDir dir;
    const std::string name = stem.substr(stem.rfind('/') + 1);
    const std::string jar = dir / (name + ".jar");
    ASSERT_EQ(symlink((base + stem + ".jar").c_str(), jar.c_str()), 0);
    const std::string oldText = test::ToString(test::ReadFile(base + relative));
    // The old text must be in place before PrepareJad, and under the JAR's stem, so a
    // stem.orig.jad is renamed here.
    test::WriteFile(dir / (name + ".jad"), oldText);
    TPendingJad pending = PrepareJad(unJar1, jar);
    pending.Commit();

    test::CommandResult manifest =
        test::RunCommand("unzip -p " + test::ShellQuote(jar) + " META-INF/MANIFEST.MF");
    // What the manifest yields by the model; an old attribute of the same name is no evidence of
    // carrying over.
    const auto held = AttributesOf(test::ByDescriptorRules(manifest.out));
    const auto old = AttributesOf(oldText);
    const auto written = AttributesOf(test::ToString(test::ReadFile(dir / (name + ".jad"))));
    const bool verifies = OpensslVerifies(jar, old, dir);
    bool carries = false, keptSignature = false;
    for (const auto& [attribute, value] : old) {
      // The size and URL are written from the JAR itself, so they are not carried over either.
      if (held.count(attribute) || attribute == "MIDlet-Jar-Size" || attribute == "MIDlet-Jar-URL")
        continue;
      carries = true;
      // With a signature that fails to verify, MIDlet-Certificate-1-1 is expected to be absent,
      // while an ordinary attribute is still expected.
      const bool expected = !IsSignature(attribute) || verifies;
      EXPECT_EQ(written.count(attribute) > 0, expected) << attribute;
      // The second check keeps at() from throwing when the attribute is missing, which the line
      // above has already reported.
      if (expected && written.count(attribute)) {
        EXPECT_EQ(written.at(attribute), value) << attribute;
      }
      keptSignature |= IsSignature(attribute) && expected;
    }
    // A bool adds 0 or 1, so a descriptor counts once however many attributes it carries.
    carrying += carries;
    signedKept += keptSignature;
  }
  EXPECT_EQ(descriptors, set.descriptors);
  EXPECT_EQ(carrying, set.carrying);
  EXPECT_EQ(signedKept, set.signedKept);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ShippedDescriptorsTest,
                         ::testing::Values(ShippedSet{"real-jars", 19, 4, 2},
                                           ShippedSet{"realjars2", 166, 13, 4}),
                         [](const auto& info) {
                           // Test names may not hold a hyphen, so real-jars needs a name of its
                           // own.
                           return std::string(info.param.fixtures) == "real-jars" ? "RealJars"
                                                                                  : "RealJars2";
                         });

// Of the 19 JARs 14 need the line rules alone, which leaves 5 for the descriptor rules; of the 182
// it is 152 and 30.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealSuitesTest,
                         ::testing::Values(SuiteSet{"real-jars", 19, 14},
                                           SuiteSet{"realjars2", 182, 152}),
                         [](const auto& info) {
                           return std::string(info.param.fixtures) == "real-jars" ? "RealJars"
                                                                                  : "RealJars2";
                         });

}  // namespace
}  // namespace velmaret
