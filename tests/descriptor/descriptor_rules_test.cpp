/*
 * Runs hand-written manifest texts through the joining of lines and the rules behind it, and
 * compares the bytes that reach a real file with the expected text. A manifest goes in pieces into
 * TManifestLines, which is built on TDescriptorRules, which is built on a buffered writer over the
 * open file. One parameterised test repeats each table entry for five piece sizes and two write
 * buffers, so the result may not depend on where a piece or a buffer ends. Finish and then Flush
 * must run before the file is read back.
 */
#include "descriptor/descriptor_rules.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/file_handle.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

struct RulesCase {
  // Becomes the end of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  std::string manifest;
  std::string kept;  // the descriptor's lines after its first two
};

// Written by hand from the rules.
const RulesCase kRulesCases[] = {
    {"NothingToDo", "Manifest-Version: 1.0\r\nMIDlet-Name: G\r\n\r\n",
     "Manifest-Version: 1.0\r\nMIDlet-Name: G\r\n\r\n"},
    {"ContinuationJoined", "MIDlet-1: Game, /i.png, net.Messeng\r\n er\r\nB: 2\r\n",
     "MIDlet-1: Game, /i.png, net.Messenger\r\nB: 2\r\n"},
    {"SeveralContinuations", "A: 1\n 2\n 3\nB: 4", "A: 123\r\nB: 4\r\n"},
    {"OnlyOneSpaceDropped", "A: 1\r\n  2\r\n", "A: 1 2\r\n"},
    {"ContinuationOfOnlyASpace", "A: 1\r\n \r\nB\r\n", "A: 1\r\nB\r\n"},
    {"FirstLineWithASpaceStands", " A: 1\r\n B\r\n", " A: 1B\r\n"},
    {"LineAfterAnEmptyLineStands", "A\r\n\r\n B\r\n", "A\r\n\r\n B\r\n"},
    {"JoinedAfterTheLineRules", "A: x\r\r\n\r y\n", "A: xy\r\n"},
    {"PerEntrySectionLeftOut", "A: 1\r\n\r\nName: x\r\nSHA1-Digest: y\r\n\r\nB: 2\r\n",
     "A: 1\r\n\r\nB: 2\r\n"},
    {"SectionsToTheEnd",
     "Manifest-Version: 1.0\r\n\r\nName: a/B.class\r\nSHA1-Digest: 1\r\n\r\nName: c\r\n"
     "SHA1-Digest:\r\n 2\r\n",
     "Manifest-Version: 1.0\r\n\r\n"},
    {"SectionThenEmptyLinesKept", "A\r\n\r\nName: x\r\n\r\n\r\nB\r\n", "A\r\n\r\n\r\nB\r\n"},
    {"OtherGroupsKept", "A: 1\r\n\r\nB: 2\r\nName: x\r\n\r\nname: y\r\n",
     "A: 1\r\n\r\nB: 2\r\nName: x\r\n\r\nname: y\r\n"},
    {"NameInTheMainSectionKept", "Name: x\r\nA: 1\r\n", "Name: x\r\nA: 1\r\n"},
    {"SectionStartJoined", "A\r\n\r\nNa\r\n me: x\r\nD: y\r\n\r\nB\r\n", "A\r\n\r\nB\r\n"},
    {"OwnJarSizeAndUrlLeftOut",
     "MIDlet-Jar-URL: old.jar\r\nMIDlet-Name: G\r\nMIDlet-Jar-Size: 12\r\nMIDlet-Jar-URL:\r\n",
     "MIDlet-Name: G\r\n"},
    {"OwnJarUrlDecidedAfterJoining", "MIDlet-Jar-\r\n URL: http://x/\r\n g.jar\r\nB\r\n", "B\r\n"},
    {"OtherNamesKept",
     "midlet-jar-url: a\r\nMIDlet-Jar-URLs: b\r\nMIDlet-Jar-URL : c\r\nMIDlet-Jar\r\n"
     "MIDlet-Jar-Siz\r\nX-MIDlet-Jar-URL: d\r\n",
     "midlet-jar-url: a\r\nMIDlet-Jar-URLs: b\r\nMIDlet-Jar-URL : c\r\nMIDlet-Jar\r\n"
     "MIDlet-Jar-Siz\r\nX-MIDlet-Jar-URL: d\r\n"},
    {"LongLinesKeptWhole", "A: " + std::string(3000, 'v') + "\r\n " + std::string(3000, 'w'),
     "A: " + std::string(3000, 'v') + std::string(3000, 'w') + "\r\n"},
    {"CtrlZEndsTheLastJoinedLine",
     "A: 1\r\n 2\r\n\x1a"
     " 3\r\n",
     "A: 12\r\n"},
};

void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

class DescriptorRulesTest : public ::testing::TestWithParam<RulesCase> {};

TEST_P(DescriptorRulesTest, KeepsWhatTheRulesKeepWhateverThePieceSizes) {
  test::TempDir dir;
  // With pieces of one byte, a CR and its LF, or a line end and the space after it, arrive in
  // separate Feed calls. 65536 is more than the longest manifest (about 6000 bytes), so there the
  // whole text comes at once.
  for (size_t pieceSize : {1, 2, 3, 7, 65536}) {
    for (size_t writeBuffer : {1, 65536}) {
      {
        // O_TRUNC empties what the round before wrote. The inner block ends the life of the writer
        // and the handle before the file is read.
        TFileHandle file(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        TBufferedWriter out(file.Fd(), writeBuffer);
        TDescriptorRules rules(out);
        TManifestLines lines(rules);
        const std::string& m = GetParam().manifest;
        for (size_t at = 0; at < m.size(); at += pieceSize)
          lines.Feed(m.data() + at, std::min(pieceSize, m.size() - at));
        // The last line may lack its end, as in SeveralContinuations, where "B: 4" must still come
        // out with CR LF.
        lines.Finish();
        ASSERT_TRUE(out.Flush());
      }
      EXPECT_EQ(test::ToString(test::ReadFile(dir / "out")), GetParam().kept)
          << "pieces of " << pieceSize << ", write buffer " << writeBuffer;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DescriptorRulesTest, ::testing::ValuesIn(kRulesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmaret
