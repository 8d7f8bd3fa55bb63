#include "descriptor/manifest_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/exception.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::TempDir;

struct LineCase {
  const char* name;
  std::string manifest;
  std::string copy;  // the descriptor's lines after the two computed ones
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

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ManifestLinesTest : public ::testing::TestWithParam<LineCase> {};

// Copies a manifest through the reader with the given buffer sizes.
std::string CopyLines(const TempDir& dir, const std::string& manifest, size_t readBuffer,
                      size_t writeBuffer) {
  test::WriteFile(dir / "MANIFEST.MF", manifest);
  TFileHandle in(::open((dir / "MANIFEST.MF").c_str(), O_RDONLY), dir / "MANIFEST.MF");
  TFileHandle out(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), dir / "out");
  TTextWriter writer(out, writeBuffer);
  TManifestReader reader(in, readBuffer);
  while (reader.CopyLine(writer)) {
  }
  // The end stays the end.
  EXPECT_FALSE(reader.CopyLine(writer));
  writer.Flush();
  return test::ToString(test::ReadFile(dir / "out"));
}

TEST_P(ManifestLinesTest, CopiesLinesByTheLineRulesWhateverTheBufferSizes) {
  TempDir dir;
  // Tiny buffers put every CR, LF and Ctrl-Z at a block boundary somewhere.
  for (size_t readBuffer : {1, 2, 3, 5, 65536}) {
    for (size_t writeBuffer : {1, 4, 65536}) {
      EXPECT_EQ(CopyLines(dir, GetParam().manifest, readBuffer, writeBuffer), GetParam().copy)
          << "read buffer " << readBuffer << ", write buffer " << writeBuffer;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ManifestLinesTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ManifestLines, CopiesLinesLongerThanEveryBufferWhole) {
  TempDir dir;
  std::string longLine(200000, 'x');
  longLine[1000] = '\r';  // dropped
  std::string expected = longLine.substr(0, 1000) + longLine.substr(1001) + "\r\n" + "B\r\n";
  EXPECT_EQ(CopyLines(dir, longLine + "\nB", 4096, 4096), expected);
}

TEST(ManifestLines, ReadAndWriteFailuresRaiseInOutErrors) {
  TempDir dir;
  test::WriteFile(dir / "MANIFEST.MF", "A\n");
  // Reading a folder fails with EISDIR.
  TFileHandle folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY), dir.Path());
  TFileHandle out(::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0644), dir / "out");
  TTextWriter writer(out);
  TManifestReader reader(folder);
  try {
    reader.CopyLine(writer);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 21);
    EXPECT_STREQ(e.what(), "I/O error 21");
  }
  // Writing to a file open for reading fails with EBADF at the flush.
  TFileHandle readOnly(::open((dir / "MANIFEST.MF").c_str(), O_RDONLY), dir / "MANIFEST.MF");
  TTextWriter badWriter(readOnly);
  badWriter.Write("x");
  EXPECT_THROW(badWriter.Flush(), EInOutError);
}

TEST(ManifestLines, AFailedCopyKeepsTheLinesWrittenBeforeIt) {
  TempDir dir;
  TFileHandle out(::open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0644), dir / "out");
  try {
    TTextWriter writer(out);
    writer.Write("MIDlet-Jar-Size: 1\r\n");
    // Reading a folder fails part-way through the copy.
    TFileHandle folder(::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY), dir.Path());
    TManifestReader reader(folder);
    reader.CopyLine(writer);
    FAIL() << "no error";
  } catch (const EInOutError&) {
  }
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out")), "MIDlet-Jar-Size: 1\r\n");
}

TEST(ManifestLines, FullDiskIsDiskFull) {
  if (!test::PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TFileHandle full(::open("/dev/full", O_WRONLY), "/dev/full");
  TTextWriter writer(full, 16);
  try {
    writer.Write(std::string(100, 'x'));
    writer.Flush();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, 101);
    EXPECT_STREQ(e.what(), "Disk full");
  }
}

}  // namespace
}  // namespace velmaret
