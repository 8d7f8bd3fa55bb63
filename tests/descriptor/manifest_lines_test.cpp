/*
 * Feeds manifests to TManifestLines and compares what reaches its sink with text written by hand.
 * CopyLines cuts a manifest into pieces, hands them over in order, then calls Finish, which closes
 * a last line that has no line end. The table's cases run at several piece sizes, since the result
 * must not depend on where one Feed ends and the next begins.
 */
#include "descriptor/manifest_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velmaret {
namespace {

struct LineCase {
  const char* name;
  std::string manifest;
  std::string copy;  // the lines, each ended by CR LF
};

// Written by hand from the line rules.
const LineCase kLineCases[] = {
    {"Empty", "", ""},
    {"CrLf", "A: 1\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n"},
    {"LfBecomesCrLf", "A: 1\nB: 2\n", "A: 1\r\nB: 2\r\n"},
    {"LastLineWithoutEnd", "A: 1\r\nB: 2", "A: 1\r\nB: 2\r\n"},
    {"FinalEmptyLineKept", "A: 1\r\n\r\n", "A: 1\r\n\r\n"},
    {"EmptyLinesInside", "\n\nA\n\n", "\r\n\r\nA\r\n\r\n"},
    {"LoneCrDropped", "A:\r 1\r\n", "A: 1\r\n"},
    {"CrOnlyLineEndsMakeOneLine", "A: 1\rB: 2\r", "A: 1B: 2\r\n"},
    {"CrCrLf", "A\r\r\nB\n", "A\r\nB\r\n"},
    {"CrAfterFinalLineEndIsAnEmptyLine", "A\n\r", "A\r\n\r\n"},
    {"CtrlZAtLineStartEndsText",
     "A: 1\r\n\x1a"
     "B: 2\r\n",
     "A: 1\r\n"},
    {"CtrlZFirstByte",
     "\x1a"
     "A\r\n",
     ""},
    {"CtrlZInsideLineSkipsRestOfLine", "A: 1\x1a junk\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n"},
    {"CtrlZInsideLastLine",
     "A: 1\r\nB\x1a"
     "junk",
     "A: 1\r\nB\r\n"},
    {"CtrlZAfterLoneCrIsInsideTheLine",
     "\r\x1a"
     "x\nB\n",
     "\r\nB\r\n"},
    {"SecondCtrlZInSkippedPartIgnored", "A\x1a\x1a\x1a\nB\n", "A\r\nB\r\n"},
    {"ContinuationLinesNotJoined", "MIDlet-1: Game, /i.png, \r\n com.Game\r\n",
     "MIDlet-1: Game, /i.png, \r\n com.Game\r\n"},
    {"BytesCopiedExactly", std::string("K: \xc3\xa9\x00\xff\t \n", 10),
     std::string("K: \xc3\xa9\x00\xff\t \r\n", 11)},
};

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// control bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ManifestLinesTest : public ::testing::TestWithParam<LineCase> {};

// Writes each line the rules hand on, ended by CR LF.
class LineCopy : public TLineSink {
 public:
  // Appends, so a line may arrive in one call or in many; only LineEnd adds the line ending.
  void LineBytes(const char* data, size_t size) override { text.append(data, size); }
  void LineEnd() override { text += "\r\n"; }
  void TextEnd() override { ++ends; }
  std::string text;
  // A counter and not a flag, so that a second TextEnd would show.
  int ends = 0;
};

// Feeds a manifest through the line rules in pieces of pieceSize bytes.
std::string CopyLines(const std::string& manifest, size_t pieceSize) {
  LineCopy copy;
  TManifestLines lines(copy);
  // With pieceSize 5 the 12 bytes of the CrLf case go in as 5, 5 and 2. An empty manifest skips
  // the loop, so Finish then comes without an earlier Feed.
  for (size_t at = 0; at < manifest.size(); at += pieceSize)
    lines.Feed(manifest.data() + at, std::min(pieceSize, manifest.size() - at));
  lines.Finish();
  // The end stays the end.
  lines.Feed("more\n", 5);
  lines.Finish();
  EXPECT_EQ(copy.ends, 1);
  return copy.text;
}

TEST_P(ManifestLinesTest, CopiesLinesByTheLineRulesWhateverThePieceSizes) {
  // Tiny pieces put every CR, LF and Ctrl-Z at a piece boundary somewhere.
  for (size_t pieceSize : {1, 2, 3, 5, 65536})
    EXPECT_EQ(CopyLines(GetParam().manifest, pieceSize), GetParam().copy)
        << "pieces of " << pieceSize;
}

INSTANTIATE_TEST_SUITE_P(Table, ManifestLinesTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestLines, CopiesLinesLongerThanEveryPieceWhole) {
  // At 4096 bytes a piece the first line spans 49 pieces. The CR at index 1000 lies inside the
  // first one, so 199999 x's remain, and the unended B still gets its CR LF.
  std::string longLine(200000, 'x');
  longLine[1000] = '\r';  // dropped
  std::string expected = longLine.substr(0, 1000) + longLine.substr(1001) + "\r\n" + "B\r\n";
  EXPECT_EQ(CopyLines(longLine + "\nB", 4096), expected);
}

}  // namespace
}  // namespace velmaret
