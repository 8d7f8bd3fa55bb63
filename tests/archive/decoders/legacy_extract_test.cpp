// Every legacy fixture archive with shrunk or reduced entries, extracted whole through the
// component, against MANIFEST.tsv.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "archive/unzip/extraction_support.h"
#include "platform/ui_hooks.h"
#include "support/legacy_manifest.h"
#include "support/sha256.h"

namespace velmaret {
namespace {

// Collects the message boxes shown while it lives.
class ShownMessages {
 public:
  ShownMessages() : saved_(GetUiHooks().showMessage) {
    GetUiHooks().showMessage = [this](const std::string& m) { texts.push_back(m); };
  }
  ~ShownMessages() { GetUiHooks().showMessage = saved_; }
  std::vector<std::string> texts;

 private:
  std::function<void(const std::string&)> saved_;
};

struct ArchiveRun {
  std::vector<test::LegacyManifestLine> lines;
  int32_t extracted = 0;
  std::vector<int32_t> codes;
  std::vector<std::string> shown;
  std::map<std::string, bool> crcPass;  // OnEnd by entry name
  std::map<std::string, test::Bytes> files;
};

std::map<std::string, ArchiveRun> ExtractLegacyArchives() {
  std::map<std::string, ArchiveRun> runs;
  for (const auto& line : test::ReadLegacyManifest()) runs[line.archive].lines.push_back(line);
  for (auto it = runs.begin(); it != runs.end();) {
    bool byteCoded = false;
    for (const auto& line : it->second.lines) byteCoded |= line.method >= 1 && line.method <= 5;
    it = byteCoded ? std::next(it) : runs.erase(it);
  }
  for (auto& [archive, run] : runs) {
    test::Extraction x;
    const std::string out = x.Out();
    x.unZip.OnEnd = [&](TZipCommon*, const std::string& file, bool pass) {
      run.crcPass[file.substr(out.size())] = pass;
    };
    ShownMessages shown;
    run.extracted = x.RunOn(test::FixturePath("legacy/" + archive));
    run.codes = x.Codes();
    run.shown = shown.texts;
    for (const auto& line : run.lines)
      if (test::PathExists(x.Out(line.entry)))
        run.files[line.entry] = test::ReadFile(x.Out(line.entry));
  }
  return runs;
}

const std::map<std::string, ArchiveRun>& Runs() {
  static const auto runs = ExtractLegacyArchives();
  return runs;
}

TEST(LegacyExtractTest, EveryIntactArchiveExtractsByteForByte) {
  ASSERT_TRUE(Runs().count("suite_shrink.jar") && Runs().count("suite_reduce2.jar"));
  for (const auto& [archive, run] : Runs()) {
    if (archive.rfind("bad_", 0) == 0) continue;
    EXPECT_EQ(run.extracted, static_cast<int32_t>(run.lines.size())) << archive;
    EXPECT_TRUE(run.codes.empty()) << archive;
    EXPECT_TRUE(run.shown.empty()) << archive;
    for (const auto& line : run.lines) {
      const std::string what = archive + " " + line.entry;
      ASSERT_TRUE(run.files.count(line.entry)) << what;
      EXPECT_EQ(test::Sha256Hex(run.files.at(line.entry)), line.sha256) << what;
      EXPECT_TRUE(run.crcPass.at(line.entry)) << what;
    }
  }
}

TEST(LegacyExtractTest, UnknownShrinkSubCodeIsShownAsBadBlockAndFailsTheCheck) {
  // Info-ZIP unzip passes over the sub-code and reports this entry intact.
  const ArchiveRun& run = Runs().at("bad_shrink_ctrl.zip");
  EXPECT_EQ(run.codes, (std::vector<int32_t>{kBadBlock}));  // OnEnd is assigned: no 25151
  EXPECT_EQ(run.shown, std::vector<std::string>{"Bad block"});
  EXPECT_FALSE(run.crcPass.at("docs/notes.txt"));
  EXPECT_LT(run.files.at("docs/notes.txt").size(), run.lines[0].uncompressedSize);
}

TEST(LegacyExtractTest, TruncatedReducedEntryFailsOnlyItsCheck) {
  const ArchiveRun& run = Runs().at("bad_reduce_truncated.zip");
  EXPECT_TRUE(run.codes.empty());
  EXPECT_TRUE(run.shown.empty());
  EXPECT_FALSE(run.crcPass.at("docs/readme_crlf.txt"));
  EXPECT_LT(run.files.at("docs/readme_crlf.txt").size(), run.lines[0].uncompressedSize);
}

TEST(LegacyExtractTest, CliShowsTheDecodersMessage) {
  test::TempDir dir;
  const auto r = test::RunCommand(
      test::ShellQuote(test::CliPath()) + " extract -d " + test::ShellQuote(dir.Path()) + " " +
      test::ShellQuote(test::FixturePath("legacy/bad_shrink_ctrl.zip")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("velmaret-cli: Bad block\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("25151 File fails CRC check"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velmaret
