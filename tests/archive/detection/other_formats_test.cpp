#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "archive/detection/detection_support.h"

namespace velmaret {
namespace {

using namespace test;
using enum TArcType;
using enum THeaderType;

// The bytes given, then `fill` up to `size` bytes.
Bytes Padded(const Bytes& head, size_t size, uint8_t fill = 'x') {
  Bytes b = head;
  if (b.size() < size) b.resize(size, fill);
  return b;
}

Bytes Sig(std::initializer_list<uint8_t> bytes, size_t size = 64) { return Padded(bytes, size); }

// Bytes placed at a position of a buffer of the given size (filled with zeros).
Bytes Place(size_t size, std::initializer_list<std::pair<size_t, Bytes>> parts) {
  Bytes b(size, 0);
  for (const auto& [at, bytes] : parts) {
    if (b.size() < at + bytes.size()) b.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
  }
  return b;
}

struct FormatCase {
  const char* label;
  const char* fileName;
  std::function<Bytes()> make;
  TArcType type;
  int64_t start;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class FormatDetectionTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDetectionTest, GivesTypeAndStartOffset) {
  const FormatCase& c = GetParam();
  TempDir dir;
  WriteFile(dir / c.fileName, c.make());
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, dir / c.fileName);
  EXPECT_EQ(d.type, c.type);
  EXPECT_EQ(d.startOffset, c.start);
}

INSTANTIATE_TEST_SUITE_P(
    SignatureAtStart, FormatDetectionTest,
    ::testing::Values(
        FormatCase{"MsGZ", "a.bin",
                   [] {
                     return Sig({0x13, 0x5D, 0x65, 0x8C});
                   },
                   atMsGZ, 0},
        FormatCase{"Bh", "a.bin",
                   [] {
                     return Sig({0x42, 0x48, 0x05, 0x07});
                   },
                   atBh, 0},
        FormatCase{"Rar", "a.bin",
                   [] {
                     return Sig({'R', 'a', 'r', '!'});
                   },
                   atRar, 0},
        FormatCase{"Cab", "a.bin",
                   [] {
                     return Sig({'M', 'S', 'C', 'F'});
                   },
                   atCab, 0},
        FormatCase{"ArcB7DF5457", "a.bin",
                   [] {
                     return Sig({0xB7, 0xDF, 0x54, 0x57});
                   },
                   atArc, 0},
        // Other bytes after B7 DF: a self-extractor whose archive starts at 7716.
        FormatCase{"ArcExeB7DF", "a.bin",
                   [] {
                     return Sig({0xB7, 0xDF, 0x00, 0x00});
                   },
                   atArcExe, 7716},
        FormatCase{"ArcExeB792", "a.bin",
                   [] {
                     return Sig({0xB7, 0x92, 0x11, 0x22});
                   },
                   atArcExe, 7716},
        FormatCase{"Lha", "a.lzh",
                   [] {
                     return Sig({0x24, 0x10, '-', 'l', 'h', '5', '-'});
                   },
                   atLha, 0},
        FormatCase{"Arc1A02", "a.bin",
                   [] {
                     return Sig({0x1A, 0x02});
                   },
                   atArc, 0},
        FormatCase{"Arc1A09", "a.bin",
                   [] {
                     return Sig({0x1A, 0x09});
                   },
                   atArc, 0},
        FormatCase{"Pak1A0B", "a.bin",
                   [] {
                     return Sig({0x1A, 0x0B});
                   },
                   atPak, 0},
        FormatCase{"GZip1F8B", "a.gz",
                   [] {
                     return Sig({0x1F, 0x8B, 0x08, 0x00});
                   },
                   atGZip, 0},
        FormatCase{"GZip2521", "a.gz",
                   [] {
                     return Sig({0x25, 0x21});
                   },
                   atGZip, 0},
        FormatCase{"HA", "a.ha",
                   [] {
                     return Sig({'H', 'A'});
                   },
                   atHA, 0},
        FormatCase{"Zoo", "a.zoo",
                   [] {
                     return Sig({'Z', 'O', 'O', ' '});
                   },
                   atZoo, 0},
        FormatCase{"Arj", "a.arj",
                   [] {
                     return Sig({0x60, 0xEA});
                   },
                   atArj, 0},
        FormatCase{"AceMarkAt7", "a.ace",
                   [] { return Padded(ToBytes("\x01\x02\x03\x04\x05\x06\x07**ACE**"), 64); }, atAce,
                   0},
        // A known signature at the start does not hide the ACE mark.
        FormatCase{"AceMarkAfterHA", "a.ace",
                   [] { return Padded(ToBytes("HA\x03\x04\x05\x06\x07**ACE**"), 64); }, atAce, 0},
        // LHA behind a 128-byte zero header.
        FormatCase{"LhaBehindZeros", "a.lzh",
                   [] {
                     return Place(400, {{128, Bytes{0x24, 0x10, '-', 'l', 'h', '5', '-'}}});
                   },
                   atLha, 128},
        FormatCase{"PK4734IsNothing", "a.zip",
                   [] {
                     return Sig({'P', 'K', 0x47, 0x34}, 64);
                   },
                   atNA, 0}),
    [](const auto& info) { return std::string(info.param.label); });

Bytes Text(const std::string& text) { return ToBytes(text); }

INSTANTIATE_TEST_SUITE_P(
    Uuencode, FormatDetectionTest,
    ::testing::Values(
        FormatCase{"Begin644", "a.uue", [] { return Text("begin 644 a.txt\nM86)C\n`\nend\n"); },
                   atUUE, 0},
        FormatCase{"Begin7OnALaterLine", "a.uue",
                   [] { return Text("From: someone\r\nSubject: x\r\nbegin 755 run\n"); }, atUUE, 0},
        // Another "begin" line is remembered; a line starting with M after it is encoded data.
        FormatCase{"OtherBeginThenM", "a.uue", [] { return Text("begin 5 x\nnote\nMxyz\n"); },
                   atUUE, 0},
        FormatCase{"MWithoutBegin", "a.txt", [] { return Text("hello there\nMore text\n"); }, atNA,
                   0},
        FormatCase{"CaseMatters", "a.txt", [] { return Text("Begin 644 a.txt\nMxyz\n"); }, atNA, 0},
        // Only the first 5000 bytes are looked at.
        FormatCase{"BeginBeyond5000", "a.uue",
                   [] { return Text(std::string(4999, ' ') + "\nbegin 644 a.txt\n"); }, atNA, 0},
        FormatCase{"BeginJustInside5000", "a.uue",
                   [] { return Text(std::string(4980, ' ') + "\nbegin 644 a.txt\n"); }, atUUE, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// A 512-byte tar header with its checksum written by `format` (a printf format taking the sum).
Bytes TarHeader(char typeFlag, const char* format, int adjust = 0) {
  Bytes h(512, 0);
  auto put = [&h](size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), h.begin() + static_cast<long>(at));
  };
  put(0, "a.txt");
  put(100, "0000644");
  put(108, "0001750");
  put(116, "0001750");
  put(124, "00000000005");
  put(136, "14000000000");
  h[156] = static_cast<uint8_t>(typeFlag);
  put(257, "ustar");
  put(263, "00");
  unsigned sum = 0;
  for (size_t k = 0; k < 512; ++k) sum += (k >= 148 && k < 156) ? 32 : h[k];
  char field[16];
  std::snprintf(field, sizeof field, format, sum + adjust);
  std::copy(field, field + std::min<size_t>(8, std::strlen(field) + 1), h.begin() + 148);
  return h;
}

Bytes TarFile(std::initializer_list<Bytes> headers, size_t size = 2048) {
  Bytes b;
  for (const Bytes& h : headers) b = Concat(b, h);
  b.resize(size, 0);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Tar, FormatDetectionTest,
    ::testing::Values(FormatCase{"SixDigitsNulBlank", "a.tar",
                                 [] { return TarFile({TarHeader('0', "%06o")}); }, atTar, 0},
                      FormatCase{"LeadingZeros", "a.tar",
                                 [] { return TarFile({TarHeader('0', "%07o")}); }, atTar, 0},
                      FormatCase{"LeadingBlanks", "a.tar",
                                 [] { return TarFile({TarHeader('0', "%7o")}); }, atTar, 0},
                      FormatCase{"WrongChecksum", "a.tar",
                                 [] { return TarFile({TarHeader('0', "%06o", 1)}); }, atNA, 0},
                      FormatCase{"ZeroBlock", "a.tar", [] { return TarFile({}); }, atNA, 0},
                      // A volume header: the real first header follows it.
                      FormatCase{
                          "VolumeHeader", "a.tar",
                          [] {
                            return TarFile({TarHeader('V', "%06o", 5), TarHeader('0', "%06o")});
                          },
                          atTar, 512},
                      FormatCase{"VolumeHeaderOnly", "a.tar",
                                 [] { return TarFile({TarHeader('V', "%06o")}, 1024); }, atNA, 0},
                      FormatCase{"JustTheHeader", "a.tar",
                                 [] { return TarFile({TarHeader('0', "%06o")}, 512); }, atNA, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// An executable stub: MZ, the DOS image length in bytes 2..5 (0 when dosImage is 0), zeros up
// to `length`.
Bytes Stub(size_t length, size_t dosImage = 0) {
  Bytes b(length, 0);
  b[0] = 'M';
  b[1] = 'Z';
  if (dosImage > 0) {
    size_t pages = (dosImage + 511) / 512;
    size_t last = dosImage - (pages - 1) * 512;
    b[2] = static_cast<uint8_t>(last);
    b[3] = static_cast<uint8_t>(last >> 8);
    b[4] = static_cast<uint8_t>(pages);
    b[5] = static_cast<uint8_t>(pages >> 8);
  }
  return b;
}

Bytes ZipAfter(const Bytes& stub, bool endRecord = true) {
  return ZipBuilder()
      .Prefix(stub)
      .Add("a.txt", "alpha")
      .Add("b.txt", "beta")
      .EndRecord(endRecord)
      .Build();
}

INSTANTIATE_TEST_SUITE_P(
    Executable, FormatDetectionTest,
    ::testing::Values(
        FormatCase{"RarAfterDosImage", "a.exe",
                   [] { return Padded(Concat(Stub(3000, 3000), Text("Rar!")), 4000); }, atRarExe,
                   3000},
        // 60 EA at bytes 2..3 of the image end: the archive starts two bytes later.
        FormatCase{"ArjAfterDosImage", "a.exe",
                   [] {
                     return Padded(Concat(Stub(3000, 3000), Bytes{1, 2, 0x60, 0xEA}), 4000);
                   },
                   atArjExe, 3002},
        FormatCase{"ArcAt6674", "a.exe",
                   [] {
                     return Place(9000, {{0, Text("MZ")}, {6674, {0x1A, 0x08}}});
                   },
                   atArcExe, 0},
        FormatCase{"PakAt8601", "a.exe",
                   [] {
                     return Place(9000, {{0, Text("MZ")}, {8601, {0x1A, 0x0A}}});
                   },
                   atPakExe, 0},
        FormatCase{"LhaAt1945", "a.exe",
                   [] {
                     return Place(3000, {{0, Text("MZ")}, {1945, Text("\x24\x10-lh5-")}});
                   },
                   atLhaExe, 0},
        FormatCase{"RarFoundByScan", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")}, {20000, Text("Rar!")}});
                   },
                   atRarExe, 20000},
        FormatCase{"AceFoundByScan", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")}, {20007, Text("**ACE**")}});
                   },
                   atAceExe, 20000},
        FormatCase{"CabFoundByScan", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")}, {20000, Text("MSCF")}});
                   },
                   atCabExe, 20000},
        FormatCase{"LhaFoundByScan", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")}, {20002, Text("-lh5-")}});
                   },
                   atLhaExe, 20000},
        FormatCase{"BhFoundByScan", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")}, {20000, {0x42, 0x48, 5, 7}}});
                   },
                   atBhExe, 20000},
        // 42 48 05 07 followed by 0F 94 C3 84 is code, not an archive.
        FormatCase{"BhExclusion", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")},
                                          {20000, {0x42, 0x48, 5, 7, 0x0F, 0x94, 0xC3, 0x84}}});
                   },
                   atNA, 0},
        FormatCase{"ArjFoundByScan", "a.exe",
                   [] {
                     // A header of basic size 6 and the next header 16 bytes on.
                     return Place(
                         30000,
                         {{0, Text("MZ")}, {20000, {0x60, 0xEA, 6, 0}}, {20016, {0x60, 0xEA}}});
                   },
                   atArjExe, 20000},
        // Before 17000 the scan does not look.
        FormatCase{"RarBeforeScanStart", "a.exe",
                   [] {
                     return Place(30000, {{0, Text("MZ")}, {16000, Text("Rar!")}});
                   },
                   atNA, 0},
        // Beyond 17000 + 11 blocks of 32 KiB neither.
        FormatCase{"RarBeyondScanEnd", "a.exe",
                   [] {
                     return Place(17000 + 11 * 32768 + 100,
                                  {{0, Text("MZ")}, {17000 + 11 * 32768 + 10, Text("Rar!")}});
                   },
                   atNA, 0},
        // The end search finds an end record but no local header in its four windows (-1); the
        // signature scan's find further on gives the position.
        FormatCase{"ZipBeyondTheForwardScan", "a.exe",
                   [] {
                     Bytes b = Place(250000, {{0, Text("MZ")}, {200000, Text("PK\x03\x04")}});
                     b = Concat(b, Text("PK\x05\x06"));
                     b.resize(b.size() + 8, 0);
                     PutLe32(b, 100);
                     b.resize(b.size() + 6, 0);
                     return b;
                   },
                   atZipExe, 200000},
        FormatCase{"PlainExecutable", "a.exe", [] { return Stub(40000, 40000); }, atNA, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// In a plain file the scan starts at 0 and a later find is an SFX type; a cabinet signature
// is not taken there.
INSTANTIATE_TEST_SUITE_P(
    PlainFileScan, FormatDetectionTest,
    ::testing::Values(
        FormatCase{"RarInside", "a.bin",
                   [] {
                     return Place(2000, {{0, Text("junk")}, {100, Text("Rar!")}});
                   },
                   atRarExe, 100},
        FormatCase{"CabInsideIsDropped", "a.bin",
                   [] {
                     return Place(2000, {{0, Text("junk")}, {100, Text("MSCF")}});
                   },
                   atNA, 0},
        // A mark too close to the file start counts as position 0; a zero position lets the
        // scan go on, and a later find replaces the type.
        FormatCase{"AceMarkNearTheStart", "a.bin",
                   [] {
                     return Place(2000, {{0, Text("x**ACE")}});
                   },
                   atAce, 0},
        FormatCase{"LaterFindReplacesAZeroPosition", "a.bin",
                   [] {
                     return Place(50000, {{0, Text("x**ACE")}, {40000, Text("Rar!")}});
                   },
                   atRarExe, 40000},
        FormatCase{"LocalHeadersWithoutEndRecord", "a.jar",
                   [] { return ZipAfter(Text("junk before the archive"), false); }, atJar, 23}),
    [](const auto& info) { return std::string(info.param.label); });

// Every signature row, in table order, at the start of a plain file and behind a DOS image of
// 3000 bytes (the embedded form). An embedded atUnsupported or atUnknown is not recognised, so
// detection goes on and, with nothing else in the file, ends with atNA at 0.
TEST(SignatureClassification, EveryRowAtTheStartAndInsideAnExecutable) {
  struct Row {
    Bytes sig;
    TArcType atStart;
    int64_t startAtStart;
    TArcType embedded;
    int64_t startEmbedded;
  };
  const Row rows[] = {
      {{0x13, 0x5D, 0x65, 0x8C}, atMsGZ, 0, atNA, 0},
      {{0x42, 0x48, 0x05, 0x07}, atBh, 0, atBhExe, 3000},
      {{'R', 'a', 'r', '!'}, atRar, 0, atRarExe, 3000},
      {{'M', 'S', 'C', 'F'}, atCab, 0, atCabExe, 3000},
      // Only the embedded form places the archive at 7716.
      {{0xB7, 0xDF, 0x54, 0x57}, atArc, 0, atArcExe, 7716},
      {{'x', 'y', '-', 'l'}, atLha, 0, atLhaExe, 3000},
      // The LHA row comes before the ZIP rows.
      {{'P', 'K', '-', 'l'}, atLha, 0, atLhaExe, 3000},
      {{0x1A, 0x02}, atArc, 0, atNA, 0},
      {{0x1A, 0x1E}, atArc, 0, atNA, 0},
      {{0x1A, 0x08}, atArc, 0, atArcExe, 3000},
      {{0x1A, 0x09}, atArc, 0, atArcExe, 3000},
      {{0x1A, 0x0A}, atPak, 0, atPakExe, 3000},
      {{0x1A, 0x0B}, atPak, 0, atPakExe, 3000},
      {{0x1F, 0x1E}, atGZip, 0, atNA, 0},
      {{0x25, 0x21}, atGZip, 0, atNA, 0},
      {{0x1F, 0x8B}, atGZip, 0, atNA, 0},
      {{0x1F, 0x9D}, atGZip, 0, atNA, 0},
      {{0x1F, 0x9E}, atGZip, 0, atNA, 0},
      {{0x1F, 0xA0}, atGZip, 0, atNA, 0},
      {{'H', 'A'}, atHA, 0, atNA, 0},
      {{'Z', 'O'}, atZoo, 0, atNA, 0},
      // B7 92 and B7 DF name the self-extractor's archive at 7716 in both modes.
      {{0xB7, 0x92}, atArcExe, 7716, atArcExe, 7716},
      {{0xB7, 0xDF, 0x00, 0x00}, atArcExe, 7716, atArcExe, 7716},
      {{0x60, 0xEA}, atArj, 0, atArjExe, 3000},
      {{'P', 'K', 0x47, 0x34}, atNA, 0, atNA, 0},
      {{'P', 'K', 0x43, 0x49}, atNA, 0, atNA, 0},
      {{'P', 'K', 0x47, 0x35}, atUnknown, -1, atNA, 0},
      // Any other ZIP-like signature: at the start the local-header scan from 0; inside an
      // executable the archive starts right there.
      {{'P', 'K', 0x05, 0x06}, atZip, 0, atZipExe, 3000},
      {{'P', 'N', 0x03, 0x04}, atZip, 0, atZipExe, 3000},
      {{'x', 'y', 'z', 'w'}, atNA, 0, atNA, 0},
  };
  for (const Row& r : rows) {
    const std::string label = ArcTypeName(r.atStart) + std::string(" ") + std::to_string(r.sig[0]) +
                              "," + std::to_string(r.sig[1]);
    TempDir dir;
    WriteFile(dir / "a.bin", Padded(r.sig, 64));
    WriteFile(dir / "a.exe", Padded(Concat(Stub(3000, 3000), r.sig), 4000, 0));
    TUnJar unJar(nullptr);
    Detected d = DetectFile(unJar, dir / "a.bin");
    EXPECT_EQ(ArcTypeName(d.type), std::string(ArcTypeName(r.atStart))) << label;
    EXPECT_EQ(d.startOffset, r.startAtStart) << label;
    d = DetectFile(unJar, dir / "a.exe");
    EXPECT_EQ(ArcTypeName(d.type), std::string(ArcTypeName(r.embedded))) << label << " embedded";
    EXPECT_EQ(d.startOffset, r.startEmbedded) << label << " embedded";
  }
}

// Inside an executable a central header also runs the end search, whose records stay while the
// start stays at the signature; the spanning marker runs no search.
TEST(SignatureClassification, CentralHeaderInsideAnExecutableRunsTheEndSearch) {
  Bytes zip = ZipBuilder().Add("a.txt", "alpha").Build();
  Bytes directory(zip.begin() + EndDirOffset(zip), zip.end());
  PutLe32(directory.data() + directory.size() - 6, 3000);
  TempDir dir;
  WriteFile(dir / "c.exe", Concat(Stub(3000, 3000), directory));
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, dir / "c.exe");
  EXPECT_EQ(d.type, atZipMV);
  EXPECT_EQ(d.startOffset, 3000);
  EXPECT_EQ(d.found, (THeaderTypeState{htCentral, htEnding}));

  WriteFile(dir / "m.exe", Padded(Concat(Stub(3000, 3000), Text("PK\x07\x08")), 4000, 0));
  d = DetectFile(unJar, dir / "m.exe");
  EXPECT_EQ(d.type, atZipMV);
  EXPECT_EQ(d.startOffset, 3000);
  EXPECT_TRUE(d.found.Empty());
}

TEST(ExecutableDetection, ZipAppendedAtTheFixedOffsets) {
  for (size_t at : {7612u, 25661u}) {
    TempDir dir;
    Bytes file = ZipAfter(Stub(at));
    // A JAR named file stays a ZIP self-extractor.
    WriteFile(dir / "a.jar", file);
    TUnJar unJar(nullptr);
    Detected d = DetectFile(unJar, dir / "a.jar");
    EXPECT_EQ(d.type, atZipExe) << at;
    EXPECT_EQ(d.startOffset, EndDirOffset(file)) << at;
    EXPECT_EQ(d.found, (THeaderTypeState{htLocal, htCentral, htEnding})) << at;
  }
}

TEST(ExecutableDetection, ZipFoundThroughTheDosImageEndAndTheEndRecord) {
  TempDir dir;
  Bytes file = ZipAfter(Stub(3000, 3000));
  WriteFile(dir / "a.exe", file);
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, dir / "a.exe");
  EXPECT_EQ(d.type, atZipExe);
  EXPECT_EQ(d.startOffset, EndDirOffset(file));
  EXPECT_EQ(unJar.Directory().EndRecord.Signature(), kEndRecordSig);
}

TEST(ExecutableDetection, ZipWithoutEndRecordFoundByTheScan) {
  TempDir dir;
  WriteFile(dir / "a.exe", ZipAfter(Stub(20000), false));
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, dir / "a.exe");
  EXPECT_EQ(d.type, atZipExe);
  EXPECT_EQ(d.startOffset, 20000);
}

TEST(ExecutableDetection, ZipAtAFixedOffsetWithoutEndRecordStartsAtZero) {
  TempDir dir;
  WriteFile(dir / "a.exe", ZipAfter(Stub(7612), false));
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, dir / "a.exe");
  EXPECT_EQ(d.type, atZipExe);
  EXPECT_EQ(d.startOffset, 0);
  EXPECT_TRUE(d.found.Empty());
}

TEST(TarDetection, ArchiveWrittenByTar) {
  TempDir dir;
  WriteFile(dir / "hello.txt", std::string("hello\n"));
  CommandResult r = RunCommand("tar -cf " + ShellQuote(dir / "a.tar") + " -C " +
                               ShellQuote(dir.Path()) + " hello.txt");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  TUnJar unJar(nullptr);
  EXPECT_EQ(DetectFile(unJar, dir / "a.tar").type, atTar);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unJar.TarHeader().data())), "hello.txt");
}

TEST(VolumeNaming, CounterAndLetterByTypeAndExtension) {
  struct Case {
    const char* fileName;
    Bytes bytes;
    TArcType type;
    int32_t counter;
    char letter;
  };
  const Bytes zip = ZipBuilder().Add("a", "x").Build();
  const Bytes rar = Sig({'R', 'a', 'r', '!'});
  const Bytes arj = Sig({0x60, 0xEA});
  const Bytes ace = Padded(ToBytes("\x01\x02\x03\x04\x05\x06\x07**ACE**"), 64);
  const Case cases[] = {
      {"a.jar", zip, atJar, 0, 'j'},
      {"a.zip", zip, atZip, 0, 0},  // only the counter is set
      {"a.rar", rar, atRar, 0, 'q'},
      {"archive", rar, atRar, 0, 'q'},  // no extension: "Rar", no digits
      {"a.r05", rar, atRar, 6, 'r'},
      {"a.r1x", rar, atRar, 0, 'q'},  // "1x" is not a number
      {"a.arj", arj, atArj, 1, 'a'},
      {"a.a01", arj, atArj, 2, 'a'},
      {"a.c99", ace, atAce, 100, 'c'},
      {"a.ace", ace, atAce, 0, 'C'},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / c.fileName, c.bytes);
    TUnJar unJar(nullptr);
    EXPECT_EQ(DetectFile(unJar, dir / c.fileName).type, c.type) << c.fileName;
    EXPECT_EQ(unJar.VolumeCounter(), c.counter) << c.fileName;
    EXPECT_EQ(unJar.VolumeLetter(), c.letter) << c.fileName;
  }
}

}  // namespace
}  // namespace velmaret
