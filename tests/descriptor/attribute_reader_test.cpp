#include "descriptor/attribute_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmaret {
namespace {

constexpr auto kJad = TAttributeFormat::afDescriptor;
constexpr auto kManifest = TAttributeFormat::afManifest;

// "name=value@line" for each attribute, and "line:tag" (":w" for a warning) for each finding.
struct ReadResult {
  std::vector<std::string> attributes;
  std::vector<std::string> findings;
};

ReadResult Read(TAttributeFormat format, const std::string& text, size_t piece = 0) {
  TFindingList findings;
  TAttributeReader reader(format, "f", findings);
  if (piece == 0) piece = text.size() + 1;
  for (size_t at = 0; at < text.size(); at += piece)
    reader.Feed(text.data() + at, std::min(piece, text.size() - at));
  reader.Finish();
  ReadResult result;
  for (const TAttribute& a : reader.Attributes())
    result.attributes.push_back(a.name + "=" + a.value + "@" + std::to_string(a.line));
  for (const TJadFinding& f : findings.Sorted({}))
    result.findings.push_back(std::to_string(f.line) + ":" + f.tag +
                              (f.severity == TFindingSeverity::fsWarning ? ":w" : ""));
  return result;
}

struct ReadCase {
  const char* name;
  TAttributeFormat format;
  std::string text;
  std::vector<std::string> attributes;
  std::vector<std::string> findings;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const ReadCase kReadCases[] = {
    {"JadLfAndCrLf", kJad, "A: 1\nB:2\r\nC: \t3 \t\r\n", {"A=1@1", "B=2@2", "C=3@3"}, {}},
    {"JadEmptyLinesIgnored", kJad, "\nA: 1\n\n\nB: \n", {"A=1@2", "B=@5"}, {}},
    {"JadValueKeepsInnerSpacesAndColons",
     kJad,
     "U: http://x/a b.jar\n",
     {"U=http://x/a b.jar@1"},
     {}},
    {"JadContinuationLine",
     kJad,
     "MIDlet-1: G, , a.Ga\n me\nB: 2\n",
     {"MIDlet-1=G, , a.Ga@1", "B=2@3"},
     {"2:syntax"}},
    {"JadLoneCrIsInTheLine", kJad, "A: 1\rB: 2\n", {"A=1\rB: 2@1"}, {"1:syntax"}},
    {"JadLastLineWithoutEnd", kJad, "A: 1\nB: 2", {"A=1@1", "B=2@2"}, {"2:syntax:w"}},
    {"NoColon", kJad, "A 1\nB: 2\n", {"B=2@2"}, {"1:syntax"}},
    {"EmptyName", kJad, ": 1\n", {}, {"1:syntax"}},
    {"SpaceInName", kJad, "MIDlet Name: x\n", {}, {"1:syntax"}},
    {"SpaceBeforeColon", kJad, "MIDlet-Name : x\n", {}, {"1:syntax"}},
    {"TabInName", kJad, "\tA: x\n", {}, {"1:syntax"}},
    {"SeparatorInName", kJad, "A=B: x\nC/D: y\n", {}, {"1:syntax", "2:syntax"}},
    {"ControlInName", kJad, std::string("A\x01: x\n"), {}, {"1:syntax"}},
    {"ControlInValue", kJad, std::string("A: x\x1ay\n"), {"A=x\x1ay@1"}, {"1:syntax"}},
    {"TabInValueAllowed", kJad, "A: x\ty\n", {"A=x\ty@1"}, {}},
    {"NonAsciiNameAllowed", kJad, "N\xC3\xA9: x\n", {"N\xC3\xA9=x@1"}, {}},
    {"InvalidUtf8",
     kJad,
     "A: \xC3\x28\nB: \xED\xA0\x80\nC: \xC0\xAF\n",
     {"A=\xC3\x28@1", "B=\xED\xA0\x80@2", "C=\xC0\xAF@3"},
     {"1:syntax", "2:syntax", "3:syntax"}},
    {"Utf8Bom",
     kJad,
     "\xEF\xBB\xBF"
     "A: 1\n",
     {"A=1@1"},
     {"1:syntax"}},
    {"Utf16BomStopsReading",
     kJad,
     std::string("\xFF\xFE"
                 "A\0:\0 \0001\0\n\0",
                 12),
     {},
     {"1:syntax"}},
    // Installers take a descriptor's last value; a manifest's second one is refused.
    {"Duplicate", kJad, "A: 1\nB: 2\nA: 3\n", {"A=3@3", "B=2@2"}, {"3:syntax:w"}},
    {"NamesAreCaseSensitive", kJad, "A: 1\na: 2\n", {"A=1@1", "a=2@2"}, {}},

    {"ManifestContinuationJoined",
     kManifest,
     "MIDlet-1: G, /i.png, net.Messeng\r\n er\r\nB: 2\r\n",
     {"MIDlet-1=G, /i.png, net.Messenger@1", "B=2@3"},
     {}},
    {"ManifestContinuationDropsOneSpaceOnly", kManifest, "A: x\n  y\n", {"A=x y@1"}, {}},
    {"ManifestContinuationSplitsUtf8", kManifest, "A: \xC5\n \x82\n", {"A=\xC5\x82@1"}, {}},
    {"ManifestCrAloneEndsALine",
     kManifest,
     "A: 1\rB: 2\r\rC: 3\r\n",
     {"A=1@1", "B=2@2", "C=3@4"},
     {}},
    {"ManifestFirstLineSpaceIsNotJoined", kManifest, " A: 1\n", {}, {"1:syntax"}},
    {"ManifestSpaceAfterEmptyLineIsNotJoined",
     kManifest,
     "A: 1\n\n B: 2\n",
     {"A=1@1"},
     {"3:syntax"}},
    {"ManifestPerEntrySectionsLeftOut",
     kManifest,
     "A: 1\r\n\r\nName: x\r\nSHA1-Digest: y\r\n ywrapped\r\n\r\nName: z\r\nA: 9\r\n\r\nB: 2\r\n",
     {"A=1@1", "B=2@10"},
     {}},
    {"ManifestOtherGroupsKept",
     kManifest,
     "A: 1\n\nB: 2\nC: 3\n\nName: x\n",
     {"A=1@1", "B=2@3", "C=3@4"},
     {}},
    {"ManifestNameInMainSectionIsAnAttribute",
     kManifest,
     "Name: x\nA: 1\n",
     {"Name=x@1", "A=1@2"},
     {}},
    {"ManifestDuplicateAfterJoining",
     kManifest,
     "MIDlet-Jar-URL: a.ja\n r\nMIDlet-Jar-URL: b\n",
     {"MIDlet-Jar-URL=a.jar@1"},
     {"3:syntax"}},
    {"ManifestLastLineWithoutEnd", kManifest, "A: 1\nB: 2", {"A=1@1", "B=2@2"}, {"2:syntax:w"}},
    {"ManifestCtrlZIsAControlCharacter", kManifest, "A: 1\x1a\n", {"A=1\x1a@1"}, {"1:syntax"}},
};

class AttributeReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(AttributeReaderTest, GivesTheAttributesAndTheSyntaxFindings) {
  const ReadCase& c = GetParam();
  // Whole, and one byte at a time: line ends split between pieces read the same.
  for (size_t piece : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(piece);
    ReadResult r = Read(c.format, c.text, piece);
    EXPECT_EQ(r.attributes, c.attributes);
    EXPECT_EQ(r.findings, c.findings);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AttributeReaderTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AttributeReaderTest, ALineOverTheBoundStopsTheReadingAtOnce) {
  TFindingList findings;
  TAttributeReader reader(kJad, "f", findings);
  reader.Feed("A: 1\n", 5);
  std::string zeros(64 * 1024, '\0');
  size_t fed = 0;
  while (!reader.Stopped() && fed < 4 * TAttributeReader::kMaxTextBytes) {
    reader.Feed(zeros.data(), zeros.size());
    fed += zeros.size();
  }
  EXPECT_TRUE(reader.Stopped());
  EXPECT_LE(fed, TAttributeReader::kMaxTextBytes + zeros.size());
  reader.Finish();
  ASSERT_EQ(reader.Attributes().size(), 1u);
  std::vector<TJadFinding> all = findings.Sorted({});
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].tag, "limit");
  EXPECT_EQ(all[0].line, 2);
}

TEST(AttributeReaderTest, AttributesOverTheBoundStopTheReading) {
  TFindingList findings;
  TAttributeReader reader(kJad, "f", findings);
  std::string line = "A" + std::string(1000, 'x') + ": " + std::string(1000, 'v') + "\n";
  for (int i = 0; !reader.Stopped() && i < 2000; ++i) {
    line[1] = static_cast<char>('a' + i % 26);
    line[2] = static_cast<char>('a' + i / 26 % 26);
    line[3] = static_cast<char>('a' + i / 676);
    reader.Feed(line.data(), line.size());
  }
  reader.Finish();
  EXPECT_TRUE(reader.Stopped());
  EXPECT_EQ(reader.Attributes().size(), TAttributeReader::kMaxTextBytes / 2001);
  EXPECT_EQ(findings.Errors(), 1);
}

TEST(AttributeReaderTest, ALongLineInAPerEntrySectionIsSkippedWhole) {
  TFindingList findings;
  TAttributeReader reader(kManifest, "f", findings);
  std::string text =
      "A: 1\n\nName: x\nD: " + std::string(3 * TAttributeReader::kMaxTextBytes, 'y') + "\n\nB: 2\n";
  reader.Feed(text.data(), text.size());
  reader.Finish();
  EXPECT_FALSE(reader.Stopped());
  EXPECT_EQ(reader.Attributes().size(), 2u);
  EXPECT_EQ(findings.Errors() + findings.Warnings(), 0);
}

TEST(FindingListTest, KeepsAHundredFindingsPerFileAndCountsTheRest) {
  TFindingList findings;
  for (int i = 1; i <= 150; ++i) findings.Error("a", i, "syntax", 906, "bad");
  findings.Warning("b", 0, "reserved", "odd");
  std::vector<TJadFinding> all = findings.Sorted({"b", "a"});
  ASSERT_EQ(all.size(), 102u);
  EXPECT_EQ(all[0].file, "b");
  EXPECT_EQ(all[1].line, 0);  // the one that says the rest are not shown
  EXPECT_EQ(all[1].tag, "limit");
  EXPECT_EQ(all[2].line, 1);
  EXPECT_EQ(all[101].line, 100);
  EXPECT_EQ(findings.Errors(), 150);
  EXPECT_EQ(findings.Warnings(), 1);
}

TEST(FindingListTest, FormatsOneLinePerFinding) {
  EXPECT_EQ(FormatFinding(
                {"g.jad", 3, TFindingSeverity::fsError, "MIDlet-Name is empty", "required", 906}),
            "g.jad:3: error: MIDlet-Name is empty (906 Invalid Descriptor) [required]");
  EXPECT_EQ(FormatFinding({"g.jar!/META-INF/MANIFEST.MF", 0, TFindingSeverity::fsWarning, "odd",
                           "reserved", 0}),
            "g.jar!/META-INF/MANIFEST.MF:0: warning: odd [reserved]");
  EXPECT_EQ(QuoteValue(std::string("a\x01") + std::string(70, 'b')),
            "'a\\x01" + std::string(58, 'b') + "...'");
  // Cut before a character, never inside it.
  EXPECT_EQ(QuoteValue(std::string(59, 'a') + "\xC5\x82z"), "'" + std::string(59, 'a') + "...'");
}

}  // namespace
}  // namespace velmaret
