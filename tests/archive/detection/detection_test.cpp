#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "archive/detection/detection_support.h"

namespace velmaret {
namespace {

using namespace test;
using enum TArcType;
using enum THeaderType;

const THeaderTypeState kDirectory{htLocal, htCentral, htEnding};
const THeaderTypeState kScanOnly{htLocal};

Bytes SmallJar() {
  return ZipBuilder()
      .Add("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMIDlet-Name: Test\r\n")
      .Add("a.txt", "hello hello hello", 8)
      .Build();
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }

struct ZipCase {
  const char* label;
  const char* fileName;
  std::function<Bytes()> make;
  TArcType type;
  // Expected StartOffset; kAtDirectory means the central-directory offset of the end record
  // plus `shift`.
  int64_t start;
  THeaderTypeState found;
  int64_t shift = 0;
};
constexpr int64_t kAtDirectory = -100;
void PrintTo(const ZipCase& c, std::ostream* os) { *os << c.label; }

class ZipDetectionTest : public ::testing::TestWithParam<ZipCase> {};

TEST_P(ZipDetectionTest, GivesTypeStartOffsetAndFoundHeaders) {
  const ZipCase& c = GetParam();
  TempDir dir;
  std::string path = dir / c.fileName;
  std::string folder = ExtractFilePath(path);
  ASSERT_TRUE(ForceDirectories(folder));
  Bytes bytes = c.make();
  WriteFile(path, bytes);
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, path);
  EXPECT_EQ(ArcTypeName(d.type), std::string(ArcTypeName(c.type)));
  int64_t start = c.start == kAtDirectory ? EndDirOffset(bytes) + c.shift : c.start;
  EXPECT_EQ(d.startOffset, start);
  EXPECT_EQ(d.found.ToString(), c.found.ToString());
}

Bytes WithEndField(Bytes zip, size_t fieldAt, uint32_t value) {
  PutLe32(zip.data() + zip.size() - 22 + fieldAt, value);
  return zip;
}

INSTANTIATE_TEST_SUITE_P(
    Zip, ZipDetectionTest,
    ::testing::Values(
        ZipCase{"OrdinaryJar", "app.jar", SmallJar, atJar, kAtDirectory, kDirectory},
        ZipCase{"SameFileNamedZip", "app.zip", SmallJar, atZip, kAtDirectory, kDirectory},
        ZipCase{"UpperCaseJar", "APP.JAR", SmallJar, atJar, kAtDirectory, kDirectory},
        ZipCase{"JarBak", "app.jar.bak", SmallJar, atZip, kAtDirectory, kDirectory},
        // The extension is taken from the name after the last "/" only.
        ZipCase{"FolderNamedJar", "lib.jar/app", SmallJar, atZip, kAtDirectory, kDirectory},
        ZipCase{"DotInFolderOnly", "v1.jar/app.zip", SmallJar, atZip, kAtDirectory, kDirectory},
        // Masked records are used as they were read.
        ZipCase{"MaskedEndSignature", "a.zip",
                [] { return WithEndField(SmallJar(), 0, 0x06054C50); }, atZip, kAtDirectory,
                kDirectory},
        ZipCase{"VariantLocalSignature", "a.zip",
                [] {
                  Bytes z = SmallJar();
                  z[1] = 0x4D;
                  return z;
                },
                atZip, kAtDirectory, kDirectory},
        ZipCase{"NoEndRecord", "a.zip",
                [] { return ZipBuilder().Add("a.txt", "x").EndRecord(false).Build(); }, atZip, 0,
                kScanOnly},
        ZipCase{"NoCentralDirectory", "a.jar",
                [] { return ZipBuilder().Add("a.txt", "x").CentralDirectory(false).Build(); },
                atJar, 0, kScanOnly},
        ZipCase{"DamagedEndSignature", "a.zip",
                [] { return WithEndField(SmallJar(), 0, 0x07054B50); }, atZip, 0, kScanOnly},
        // The directory size points 10 bytes before the directory: no central header there,
        // the forward scan finds the local header at 0.
        ZipCase{"DirectorySizeTooLarge", "a.zip",
                [] {
                  Bytes z = SmallJar();
                  return WithEndField(z, 12, EndDirSize(z) + 10);
                },
                atZip, 0, kScanOnly},
        // The directory position lies before the file start: nothing readable there; the local
        // headers are scanned and the end record stays noted.
        ZipCase{"DirectoryBeforeFileStart", "a.zip",
                [] { return WithEndField(SmallJar(), 12, 0x00FFFFFF); }, atZip, 0,
                THeaderTypeState{htLocal, htEnding}},
        ZipCase{
            "LeadingZerosNoEndRecord", "a.zip",
            [] { return Concat(Zeros(100), ZipBuilder().Add("a", "x").EndRecord(false).Build()); },
            atZip, 100, kScanOnly},
        ZipCase{"LeadingZerosWithDirectory", "a.jar",
                [] { return ZipBuilder().Prefix(Zeros(300)).Add("a", "x").Build(); }, atJar,
                kAtDirectory, kDirectory},
        // A prefix that is not a known signature: the end record finds the archive.
        ZipCase{"ScriptPrefix", "a.jar",
                [] {
                  return ZipBuilder().Prefix(ToBytes("#!/bin/sh\nexit 0\n")).Add("a", "x").Build();
                },
                atJar, kAtDirectory, kDirectory},
        // Offsets counted from the archive, not the file: the directory is still found from
        // the end record; its local header offset does not hit a local header.
        ZipCase{"PrefixNotCountedInOffsets", "a.zip",
                [] {
                  return ZipBuilder()
                      .Prefix(ToBytes(std::string(1000, '#')))
                      .OffsetsIncludePrefix(false)
                      .Add("a", "x")
                      .Build();
                },
                atZip, kAtDirectory, THeaderTypeState{htCentral, htEnding}, 1000},
        ZipCase{"OnlyAnEndRecord", "empty.zip", [] { return ZipBuilder().Build(); }, atZip, 0,
                THeaderTypeState{htEnding}},
        ZipCase{"TwentyBytesLocalSignature", "x.zip",
                [] {
                  Bytes b = Zeros(20);
                  PutLe32(b.data(), 0x04034B50);
                  return b;
                },
                atZip, 0, kScanOnly},
        ZipCase{"NineteenBytes", "x.zip",
                [] {
                  Bytes b = Zeros(19);
                  PutLe32(b.data(), 0x04034B50);
                  return b;
                },
                atNA, -1, THeaderTypeState{}},
        // End record plus comment longer than the window: read by the local-header scan.
        ZipCase{"CommentLongerThanWindow", "a.zip",
                [] { return ZipBuilder().Add("a", "x").Comment(Bytes(32767, 'c')).Build(); }, atZip,
                0, kScanOnly},
        ZipCase{"UnknownSignature", "a.zip", [] { return Concat(ToBytes("PKG5"), SmallJar()); },
                atUnknown, -1, THeaderTypeState{}},
        // A central header first: a split archive (the drive is never removable here).
        ZipCase{"StartsWithCentralHeader", "a.zip",
                [] {
                  Bytes z = SmallJar();
                  size_t at = EndDirOffset(z);
                  Bytes part(z.begin() + static_cast<long>(at), z.end());
                  PutLe32(part.data() + part.size() - 6, 0);
                  return part;
                },
                atZipMV, 0, THeaderTypeState{htCentral, htEnding}},
        ZipCase{"StartsWithSpanningMarker", "a.zip",
                [] { return ZipBuilder().Prefix(ToBytes("PK\x07\x08")).Add("a", "x").Build(); },
                atZipMV, kAtDirectory, kDirectory}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZipDetection, FalseEndSignatureInCommentIsTakenAsTheEndRecord) {
  // The comment holds an end record whose "this disk" field is 7: the nearest signature to the
  // end of the file wins, so that copy is the one kept.
  Bytes fake = ToBytes("PK\x05\x06");
  PutLe16(fake, 7);
  fake.resize(fake.size() + 16, 0);
  Bytes comment = Concat(ToBytes("note "), fake);
  comment.resize(comment.size() + 60, ' ');
  TempDir dir;
  WriteFile(dir / "a.zip", ZipBuilder().Add("a", "x").Comment(comment).Build());
  TUnJar unJar(nullptr);
  Detected d = DetectFile(unJar, dir / "a.zip");
  EXPECT_EQ(d.type, atZip);
  EXPECT_EQ(unJar.Directory().EndRecord.ThisDisk(), 7);
  // Its directory size of 0 leads nowhere, so the local headers are scanned from the start.
  EXPECT_EQ(d.found, kScanOnly);
  EXPECT_EQ(d.startOffset, 0);
}

TEST(ZipDetection, EveryRealJarIsAJarReadThroughItsDirectory) {
  std::string root = FixturePath("real-jars");
  DIR* folder = opendir(root.c_str());
  ASSERT_NE(folder, nullptr) << root;
  int jars = 0;
  while (dirent* e = readdir(folder)) {
    std::string sub = root + "/" + e->d_name;
    if (e->d_name[0] == '.' || !DirectoryExists(sub)) continue;
    for (const std::string& name : ListFiles(sub)) {
      if (AsciiLower(ExtractFileExt(name)) != ".jar") continue;
      TUnJar unJar(nullptr);
      Detected d = DetectFile(unJar, sub + "/" + name);
      EXPECT_EQ(d.type, atJar) << name;
      EXPECT_TRUE(d.found.Contains(htCentral) && d.found.Contains(htEnding)) << name;
      EXPECT_GT(d.startOffset, 0) << name;
      ++jars;
    }
  }
  closedir(folder);
  EXPECT_GT(jars, 0);
}

TEST(ZipDetection, AssigningArchiveFileKeepsSlashesAndResetsState) {
  TempDir dir;
  WriteFile(dir / "a.jar", SmallJar());
  TUnJar unJar(nullptr);
  unJar.SetArchiveFile(dir / "a.jar");
  EXPECT_EQ(unJar.ArchiveFile(), dir / "a.jar");
  EXPECT_EQ(unJar.ArcType(), atJar);
  EXPECT_EQ(unJar.VolumeCounter(), 0);
  EXPECT_EQ(unJar.VolumeLetter(), 'j');
  // A missing file empties the name and gives atNA.
  unJar.SetArchiveFile(dir / "missing.jar");
  EXPECT_EQ(unJar.ArchiveFile(), "");
  EXPECT_EQ(unJar.ArcType(), atNA);
  // A folder is not a file.
  unJar.SetArchiveFile(dir.Path());
  EXPECT_EQ(unJar.ArchiveFile(), "");
}

TEST(ZipDetection, AssigningArcTypeRunsDetectionAgain) {
  TempDir dir;
  std::string path = dir / "a.zip";
  WriteFile(path, SmallJar());
  TUnJar unJar(nullptr);
  unJar.SetArchiveFile(path);
  ASSERT_EQ(unJar.ArcType(), atZip);
  unJar.SetArcType(atRar);  // the value given is not used
  EXPECT_EQ(unJar.ArcType(), atZip);
  std::remove(path.c_str());
  unJar.SetArcType(atZip);
  EXPECT_EQ(unJar.ArcType(), atFileOpenErr);
  EXPECT_EQ(unJar.ArchiveFile(), path);
}

TEST(ZipDetection, DetectArcTypeOnAStreamDetachesItsReadNotification) {
  Bytes zip = SmallJar();
  TMemoryStream32 memory(zip);
  CountingStream stream(memory);
  int notified = 0;
  stream.OnStreamRead = [&](TStream32&) { ++notified; };
  stream.Seek(17, soFromBeginning);  // positioned anywhere
  TUnJar unJar(nullptr);
  EXPECT_EQ(unJar.DetectArcType(&stream), atZip);
  EXPECT_EQ(notified, 0);
  EXPECT_GT(stream.reads, 0);
  ASSERT_TRUE(stream.OnStreamRead);
  EXPECT_EQ(unJar.ArchiveSize(), static_cast<int64_t>(zip.size()));
  EXPECT_EQ(unJar.StartOffset(), EndDirOffset(zip));
  EXPECT_EQ(unJar.DetectArcType(nullptr), atNA);
  EXPECT_EQ(unJar.StartOffset(), EndDirOffset(zip));  // a missing stream touches nothing
}

TEST(ZipDetection, ReadFailureKeepsTheTypeReachedSoFar) {
  // A stream whose reads fail after the first one: the end-of-archive search sees nothing, and
  // an exception from a read is absorbed.
  class FailingStream : public TMemoryStream32 {
   public:
    using TMemoryStream32::TMemoryStream32;
    int64_t Read(void* buffer, int64_t count) override {
      if (calls++ > 0) throw EReadError("read failed");
      return TMemoryStream32::Read(buffer, count);
    }
    int calls = 0;
  };
  FailingStream stream(SmallJar());
  TUnJar unJar(nullptr);
  EXPECT_EQ(unJar.DetectArcType(&stream), atZip);
  EXPECT_EQ(unJar.StartOffset(), 0);  // recognised: the unset offset becomes 0
}

}  // namespace
}  // namespace velmaret
