// The entries of the legacy fixtures (legacy/MANIFEST.tsv), by method group, decoded straight
// from their compressed bytes and extracted through the component, against the CRC, size and
// SHA-256 that the index records; the damaged archives fail as their rows below say.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "archive/decoders/byte_coded_run.h"
#include "archive/decoders/decode_run.h"
#include "archive/decoders/deflate64.h"
#include "archive/decoders/explode.h"
#include "archive/decoders/pull_input.h"
#include "archive/decoders/zip_members.h"
#include "archive/unzip/extraction_support.h"
#include "platform/ui_hooks.h"
#include "support/legacy_manifest.h"
#include "support/sha256.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::LegacyManifestLine;

// How a damaged archive's one entry fails, decoded either way.
struct DamagedEntry {
  std::string archive;
  std::vector<std::string> shown;  // message boxes of the decoder
  int status;                      // the pull decoders' status when decoded directly
  std::vector<int32_t> codes;      // the reports of the run through the component
  bool nothingDecoded;
};

const DamagedEntry kDamaged[] = {
    // An unknown shrink sub-code: Info-ZIP unzip passes over it and reports the entry intact.
    {"bad_shrink_ctrl.zip", {"Bad block"}, kDecodeOk, {kBadBlock, kCrcCheckFailed}, false},
    // Reduced data cut to half: decoding stops quietly.
    {"bad_reduce_truncated.zip", {}, kDecodeOk, {kCrcCheckFailed}, false},
    // The data ends inside the first tree description.
    {"bad_implode_trees_cut.zip", {}, kDecodeInputExhausted, {kCrcCheckFailed}, true},
};

const DamagedEntry* DamageOf(const std::string& archive) {
  for (const DamagedEntry& d : kDamaged)
    if (d.archive == archive) return &d;
  return nullptr;
}

// Collects the message boxes shown while it lives.
class ShownMessages {
 public:
  std::vector<std::string> texts;

 private:
  TUiHooksScope hooks_{{.processMessages = nullptr,
                        .showMessage = [this](const std::string& m) { texts.push_back(m); }}};
};

// What one entry gave.
struct Outcome {
  std::optional<Bytes> output;  // none: not found in the archive, or no file written
  uint32_t crc = 0;             // of the output (decoded directly)
  int status = kDecodeOk;       // of a pull decoder (decoded directly)
  std::vector<std::string> shown;
  std::string finalRaise;  // an E_RAISE of the byte-coded decoders' last write
};

Outcome DecodeDirectly(const LegacyManifestLine& line) {
  Outcome o;
  const auto members =
      test::ReadZipMembers(test::ReadFile(test::FixturePath("legacy/" + line.archive)));
  for (const test::TZipMember& m : members) {
    if (m.name != line.entry) continue;
    if (m.method == 6 || m.method == 9) {
      const auto r = test::DecodeBytes(m.method == 6 ? Explode : Inflate64, m.data,
                                       m.uncompressedSize, m.flags);
      o.output = r.output;
      o.crc = r.crc;
      o.status = r.status;
    } else {
      test::DecodeRun run;
      o.output = run.Run(m.method, m.data, m.uncompressedSize);
      o.crc = run.host.FinalCrc();
      o.shown = run.shown;
      o.finalRaise = run.finalRaise;
    }
  }
  return o;
}

// One archive extracted through the component: its reports, its message boxes, and the files.
struct ArchiveRun {
  int32_t extracted = 0;
  std::vector<test::Report> reports;
  std::vector<std::string> shown;
  std::map<std::string, Outcome> entries;
};

ArchiveRun ExtractThroughTheComponent(const std::string& archive,
                                      const std::vector<LegacyManifestLine>& lines) {
  ArchiveRun run;
  test::Extraction x;
  ShownMessages shown;
  run.extracted = x.RunOn(test::FixturePath("legacy/" + archive));
  run.reports = x.reports;
  run.shown = shown.texts;
  for (const LegacyManifestLine& line : lines)
    if (test::PathExists(x.Out(line.entry)))
      run.entries[line.entry].output = test::ReadFile(x.Out(line.entry));
  // A report names the output path; the entries are compared by stored name.
  for (test::Report& r : run.reports)
    if (r.fileName.rfind(x.Out(), 0) == 0) r.fileName.erase(0, x.Out().size());
  return run;
}

enum class TRoute { Decoded, Extracted };

struct LegacyCase {
  const char* name;
  std::vector<unsigned> methods;
  TRoute route;
  size_t atLeast;  // entries of the group that the index lists, at the least
};
void PrintTo(const LegacyCase& c, std::ostream* os) { *os << c.name; }

class LegacyFixturesTest : public ::testing::TestWithParam<LegacyCase> {
 protected:
  bool InGroup(unsigned method) const {
    const auto& m = GetParam().methods;
    return std::find(m.begin(), m.end(), method) != m.end();
  }
};

TEST_P(LegacyFixturesTest, EveryEntryMatchesTheIndexAndDamageFailsItsCheck) {
  const LegacyCase& c = GetParam();
  std::map<std::string, std::vector<LegacyManifestLine>> byArchive;
  size_t inGroup = 0;
  for (const LegacyManifestLine& line : test::ReadLegacyManifest()) {
    byArchive[line.archive].push_back(line);
    inGroup += InGroup(line.method);
  }
  EXPECT_GE(inGroup, c.atLeast);

  for (const auto& [archive, lines] : byArchive) {
    // Through the component every entry of an archive that holds the group is checked.
    std::vector<LegacyManifestLine> checked;
    for (const LegacyManifestLine& line : lines)
      if (c.route == TRoute::Extracted || InGroup(line.method)) checked.push_back(line);
    const bool holdsGroup = std::any_of(lines.begin(), lines.end(),
                                        [&](const auto& line) { return InGroup(line.method); });
    if (!holdsGroup) continue;
    SCOPED_TRACE(archive);
    const DamagedEntry* damage = DamageOf(archive);
    ASSERT_EQ(damage != nullptr, archive.rfind("bad_", 0) == 0) << "a damaged archive needs a row";

    ArchiveRun run;
    if (c.route == TRoute::Extracted) {
      run = ExtractThroughTheComponent(archive, lines);
      EXPECT_EQ(run.extracted, static_cast<int32_t>(lines.size()));
      std::vector<int32_t> codes;
      for (const test::Report& r : run.reports) {
        codes.push_back(r.code);
        if (r.code == kCrcCheckFailed) {
          EXPECT_EQ(r.fileName, lines[0].entry);
        }
      }
      EXPECT_EQ(codes, damage ? damage->codes : std::vector<int32_t>{});
      EXPECT_EQ(run.shown, damage ? damage->shown : std::vector<std::string>{});
    } else {
      for (const LegacyManifestLine& line : checked) run.entries[line.entry] = DecodeDirectly(line);
    }

    for (const LegacyManifestLine& line : checked) {
      SCOPED_TRACE(line.entry);
      const Outcome& o = run.entries[line.entry];
      ASSERT_TRUE(o.output.has_value());
      if (c.route == TRoute::Decoded) {
        EXPECT_TRUE(o.finalRaise.empty());
        EXPECT_EQ(o.shown, damage ? damage->shown : std::vector<std::string>{});
        EXPECT_EQ(o.status, damage ? damage->status : kDecodeOk);
      }
      if (!damage) {
        EXPECT_EQ(o.output->size(), line.uncompressedSize);
        EXPECT_EQ(test::Sha256Hex(*o.output), line.sha256);
        if (c.route == TRoute::Decoded) {
          EXPECT_EQ(o.crc, line.crc);
        }
      } else {
        EXPECT_LT(o.output->size(), line.uncompressedSize);
        EXPECT_EQ(o.output->empty(), damage->nothingDecoded);
        if (c.route == TRoute::Decoded) {
          EXPECT_NE(o.crc, line.crc);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    MethodGroups, LegacyFixturesTest,
    ::testing::Values(LegacyCase{"ShrinkReduceDecoded", {1, 2, 3, 4, 5}, TRoute::Decoded, 100},
                      LegacyCase{"ShrinkReduceExtracted", {1, 2, 3, 4, 5}, TRoute::Extracted, 100},
                      LegacyCase{"ImplodeDeflate64Decoded", {6, 9}, TRoute::Decoded, 80},
                      LegacyCase{"ImplodeDeflate64Extracted", {6, 9}, TRoute::Extracted, 80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyFixturesCliTest, ShowsTheDecodersMessageAndFailsTheCheck) {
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
