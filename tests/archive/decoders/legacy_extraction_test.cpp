// Every legacy fixture holding deflate64 or imploded entries, extracted through the component
// and compared with MANIFEST.tsv.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "archive/unzip/extraction_support.h"
#include "support/legacy_manifest.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::LegacyManifestLine;

// The manifest's lines grouped by archive.
std::map<std::string, std::vector<LegacyManifestLine>> ManifestByArchive() {
  std::map<std::string, std::vector<LegacyManifestLine>> archives;
  for (const LegacyManifestLine& line : test::ReadLegacyManifest())
    archives[line.archive].push_back(line);
  return archives;
}

TEST(LegacyExtractionTest, DeflatedAndImplodedArchivesExtractLikeTheManifest) {
  int archivesRun = 0;
  for (const auto& [archive, entries] : ManifestByArchive()) {
    bool legacy = false;
    for (const LegacyManifestLine& e : entries) legacy |= e.method == 6 || e.method == 9;
    if (!legacy) continue;
    SCOPED_TRACE(archive);
    ++archivesRun;
    test::Extraction x;
    const int32_t extracted = x.RunOn(test::FixturePath("legacy/" + archive));
    EXPECT_EQ(extracted, static_cast<int32_t>(entries.size()));
    const bool damaged = archive.rfind("bad_", 0) == 0;
    // The damaged archive's data ends inside its first tree: an empty file failing its check.
    EXPECT_EQ(x.Codes(), damaged ? std::vector<int32_t>{kCrcCheckFailed} : std::vector<int32_t>{});

    std::string files;
    for (const LegacyManifestLine& e : entries) files += " " + test::ShellQuote(e.entry);
    const auto sums = test::RunCommand("cd " + test::ShellQuote(x.Out()) + " && sha256sum" + files);
    ASSERT_EQ(sums.exitCode, 0) << sums.err;
    std::map<std::string, std::string> sumOf;
    std::stringstream ss(sums.out);
    std::string sum, file;
    while (ss >> sum >> file) sumOf[file] = sum;
    for (const LegacyManifestLine& e : entries) EXPECT_EQ(sumOf[e.entry], e.sha256) << e.entry;
  }
  EXPECT_GE(archivesRun, 10);
}

}  // namespace
}  // namespace velmaret
