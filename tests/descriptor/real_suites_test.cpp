// The descriptors of the real MIDlet suites in the shared fixtures, against plain models of the
// rules on the manifest that unzip takes out.
#include <gtest/gtest.h>
#include <unistd.h>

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
  for (const std::string& f : test::ListFiles(test::FixturePath(fixtures)))
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".jar") == 0) jars.push_back(f);
  return jars;
}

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
  TUnJar unJar1(nullptr);
  for (const std::string& relative : jars) {
    SCOPED_TRACE(relative);
    const std::string original = test::FixturePath(std::string(set.fixtures) + "/" + relative);
    test::CommandResult manifest =
        test::RunCommand("unzip -p " + test::ShellQuote(original) + " META-INF/MANIFEST.MF");
    ASSERT_EQ(manifest.exitCode, 0) << "unzip is needed: " << manifest.err;
    // The descriptor is written beside a link to the fixture, under the JAR's own name.
    test::TempDir dir;
    const std::string name = relative.substr(relative.rfind('/') + 1);
    const std::string jar = dir / name;
    ASSERT_EQ(symlink(original.c_str(), jar.c_str()), 0);
    TPendingJad pending = PrepareJad(unJar1, jar);
    pending.Commit();

    const test::DescriptorFeatures features = test::FeaturesOf(manifest.out);
    const std::string head = "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(jar).size()) +
                             "\r\nMIDlet-Jar-URL: " + name + "\r\n";
    const std::string written = test::ToString(test::ReadFile(pending.DescriptorPath()));
    if (!features.Any()) {
      ++plain;
      EXPECT_EQ(written, head + test::ByLineRules(manifest.out));
    } else {
      EXPECT_EQ(written, head + test::ByDescriptorRules(manifest.out));
    }
    EXPECT_EQ(test::ListFiles(dir.Path()).size(), 2u);
  }
  EXPECT_EQ(plain, set.withoutDescriptorRules);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealSuitesTest,
                         ::testing::Values(SuiteSet{"real-jars", 19, 14},
                                           SuiteSet{"realjars2", 182, 152}),
                         [](const auto& info) {
                           return std::string(info.param.fixtures) == "real-jars" ? "RealJars"
                                                                                  : "RealJars2";
                         });

}  // namespace
}  // namespace velmaret
