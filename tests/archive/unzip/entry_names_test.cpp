#include <gtest/gtest.h>

#include "archive/component/output_path.h"
#include "archive/unzip/extraction_support.h"
#include "platform/oem_codepage.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::OpenUnZip;

// Output path of a raw stored name: converted as the walk does, then built below ExtractDir.
std::string OutputPathOf(OpenUnZip& unZip, const std::string& raw) {
  unZip.BuildOutputPath(unZip.StoredName(raw));
  return unZip.CurrentFile();
}

TEST(OutputPathTest, StoredNamesStayBelowExtractDir) {
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"META-INF/MANIFEST.MF", "META-INF/MANIFEST.MF"},
      {"C:\\x\\y.txt", "x/y.txt"},
      {"C:x.txt", "x.txt"},
      {"\\x\\y.txt", "x/y.txt"},
      {"/abs", "abs"},
      {"//server/share/f", "server/share/f"},
      {"../../evil", "evil"},
      {"..\\..\\evil.txt", "evil.txt"},
      {"a/../../b", "a/b"},
      {"./a/./b", "a/b"},
      {"a/..", "a/"},
      {"..", ""},
      {"", ""},
      {"dir/sub/", "dir/sub/"},
      {"ab:c.txt", "ab:c.txt"},  // ":" is an ordinary character past a drive prefix
      {"..\\/..//./x", "x"},
  };
  OpenUnZip unZip(nullptr);
  unZip.SetExtractDir("/x/out");
  for (const Case& c : cases)
    EXPECT_EQ(OutputPathOf(unZip, c.name), "/x/out/" + c.expected) << c.name;
}

TEST(OutputPathTest, WithoutStoredDirsEveryFileLandsInExtractDir) {
  OpenUnZip unZip(nullptr);
  unZip.SetExtractDir("rel/out/");
  unZip.SetUseStoredDirs(false);
  EXPECT_EQ(OutputPathOf(unZip, "a/b/c.txt"), "rel/out/c.txt");
  EXPECT_EQ(OutputPathOf(unZip, "../c.txt"), "rel/out/c.txt");
  EXPECT_EQ(OutputPathOf(unZip, "a/b/"), "rel/out/");
}

TEST(OutputPathTest, EmptyExtractDirIsTheArchivesFolder) {
  test::TempDir dir;
  std::string archive = dir / "a.zip";
  test::WriteFile(archive, test::ZipBuilder().Add("x", "1").Build());
  OpenUnZip unZip(nullptr);
  unZip.SetArchiveFile(archive);
  unZip.BuildOutputPath("m/x.txt");
  EXPECT_EQ(unZip.CurrentFile(), dir.Path() + "/m/x.txt");
}

TEST(OutputPathTest, NoNameOfHostilePartsClimbsOut) {
  // Every name made of these parts comes out below ExtractDir with no ".." part.
  const std::string parts[] = {"..", ".", "", "C:", "a", "\\", "..\\", "x:"};
  OpenUnZip unZip(nullptr);
  unZip.SetExtractDir("/r/");
  for (const auto& p1 : parts)
    for (const auto& p2 : parts)
      for (const auto& p3 : parts) {
        std::string raw = p1 + "/" + p2 + "/" + p3;
        std::string path = OutputPathOf(unZip, raw);
        ASSERT_EQ(path.rfind("/r/", 0), 0u) << raw;
        std::string rel = "/" + path.substr(3);
        if (rel.back() != '/') rel += '/';
        EXPECT_EQ(rel.find("/../"), std::string::npos) << raw << " -> " << path;
        EXPECT_EQ(rel.find("//"), std::string::npos) << raw << " -> " << path;
      }
}

TEST(OutputPathTest, TidyNamesAreTakenAsTheyStandAndOthersPartByPart) {
  // Every name of up to 10 characters of "a", "." and "/" (long enough for the names that are
  // looked at eight bytes at a time) against the rule: parts split at "/", empty, "." and ".."
  // parts dropped, the others joined with "/", a last part that was dropped leaving its folder.
  auto rule = [](const std::string& name) {
    std::string out;
    size_t start = 0;
    for (;;) {
      const size_t slash = name.find('/', start);
      const std::string part = name.substr(start, slash - start);
      if (!part.empty() && part != "." && part != "..") {
        out += part;
        if (slash != std::string::npos) out += '/';
      }
      if (slash == std::string::npos) return out;
      start = slash + 1;
    }
  };
  std::vector<std::string> names{""};
  for (size_t begin = 0, length = 0; length < 10; ++length) {
    const size_t end = names.size();
    for (size_t i = begin; i < end; ++i)
      for (char c : {'a', '.', '/'}) names.push_back(names[i] + c);
    begin = end;
  }
  for (const std::string& name : names) {
    ASSERT_EQ(SafeRelativeName(name), rule(name)) << name;
    std::string appended = "x/";
    AppendSafeRelativeName(appended, name);
    ASSERT_EQ(appended, "x/" + rule(name)) << name;
  }
}

TEST(EntryNameTest, KeepsTheWholeNameUpToANul) {
  OpenUnZip unZip(nullptr);
  {
    TMemoryStream32 stream(test::ToBytes(std::string(300, 'n') + "NEXT"));
    EXPECT_EQ(unZip.ReadNameAndExtraField(stream, 300, 0, TExtraFieldMode::Local), 300u);
    EXPECT_EQ(stream.Position(), 300);
    EXPECT_EQ(unZip.StoredName(std::string(300, 'n')), std::string(300, 'n'));
  }
  {
    const std::string stored("ok\0/../../../etc/passwd", 23);
    TMemoryStream32 stream(test::ToBytes(stored + "EXTRA"));
    EXPECT_EQ(unZip.ReadNameAndExtraField(stream, 23, 5, TExtraFieldMode::Local), 23u);
    EXPECT_EQ(stream.Position(), 28);
    EXPECT_EQ(unZip.StoredName(stored), "ok");
  }
  {
    // The archive ends within the name: what is there, and the stream after the extra field.
    TMemoryStream32 stream(test::ToBytes("abc"));
    EXPECT_EQ(unZip.ReadNameAndExtraField(stream, 10, 4, TExtraFieldMode::Local), 3u);
    EXPECT_EQ(stream.Position(), 7);
  }
}

TEST(EntryNameTest, ConvertsOemNamesUnlessFlaggedUtf8) {
  OpenUnZip unZip(nullptr);
  EXPECT_EQ(unZip.StoredName("a\\b/c"), "a/b/c");
  const std::string utf8 = "\xC3\xA9t\xC3\xA9.txt";  // "été.txt"
  EXPECT_EQ(unZip.StoredName(utf8, 0x0800), utf8);
  // CP437 or CP866: not kept as it is.
  EXPECT_EQ(unZip.StoredName("\x82t\x82.txt"), OemToUtf8("\x82t\x82.txt"));
  EXPECT_NE(unZip.StoredName("\x82t\x82.txt"), "\x82t\x82.txt");
  unZip.SetTranslateOemChar(false);
  EXPECT_EQ(unZip.StoredName("\x82t\x82\\x"), "\x82t\x82/x");
}

Bytes Block(uint16_t id, const Bytes& data) {
  Bytes out;
  test::PutLe16(out, id);
  test::PutLe16(out, static_cast<uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes Le64Bytes(std::initializer_list<uint64_t> values) {
  Bytes out;
  for (uint64_t v : values) test::PutLe64(out, v);
  return out;
}

TEST(ExtraFieldTest, Zip64BlockFillsTheFieldsThatHoldAllOnes) {
  OpenUnZip unZip(nullptr);
  TCentralHeader& central = unZip.Dir().CentralHeader;
  central.Clear();
  PutLe32(central.data() + 20, 0xFFFFFFFF);  // compressed size
  PutLe32(central.data() + 24, 1000);        // uncompressed size, not in the block
  PutLe32(central.data() + 42, 0xFFFFFFFF);  // local-header offset
  Bytes field = Block(0x5455, Bytes(5, 7));  // skipped
  Bytes zip64 = Block(0x0001, Le64Bytes({0x0000123456789ABCull, 0xFFFF000100000002ull}));
  field.insert(field.end(), zip64.begin(), zip64.end());
  TMemoryStream32 stream(field);
  unZip.ReadNameAndExtraField(stream, 0, static_cast<uint16_t>(field.size()),
                              TExtraFieldMode::Central);
  const TExtraFieldInfo& extra = unZip.Dir().Extra;
  EXPECT_EQ(central.CompressedSize(), 0x56789ABCu);
  EXPECT_EQ(extra.CompressedHigh, 0x1234);
  EXPECT_EQ(central.UncompressedSize(), 1000u);
  EXPECT_EQ(extra.UncompressedHigh, 0);
  EXPECT_EQ(central.LocalHeaderOffset(), 2u);
  EXPECT_EQ(extra.OffsetHigh, 1);  // bits 48..63 are lost
  EXPECT_EQ(extra.LastBlockId, 0x0001);
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(field.size()));
}

TEST(ExtraFieldTest, LocalZip64BlockGivesBothSizesInOrder) {
  OpenUnZip unZip(nullptr);
  TLocalHeader& local = unZip.Dir().LocalHeader;
  local.Clear();
  PutLe32(local.data() + 18, 0xFFFFFFFF);
  PutLe32(local.data() + 22, 0xFFFFFFFF);
  Bytes field = Block(0x0001, Le64Bytes({0x200000005ull, 0x300000006ull}));
  TMemoryStream32 stream(field);
  unZip.ReadNameAndExtraField(stream, 0, static_cast<uint16_t>(field.size()),
                              TExtraFieldMode::Local);
  EXPECT_EQ(local.UncompressedSize(), 5u);
  EXPECT_EQ(unZip.Dir().Extra.UncompressedHigh, 2);
  EXPECT_EQ(local.CompressedSize(), 6u);
  EXPECT_EQ(unZip.Dir().Extra.CompressedHigh, 3);
}

TEST(ExtraFieldTest, SizeBlockAesBlockAndAnOversizedBlock) {
  OpenUnZip unZip(nullptr);
  Bytes field = Block(0x0064, {1, 0, 2, 0, 3, 0});
  Bytes aes = Block(0x9901, {2, 0, 'A', 'E', 3, 8, 0});
  field.insert(field.end(), aes.begin(), aes.end());
  Bytes bad = {0x34, 0x12, 0xFF, 0x00, 9};  // claims 255 bytes, 1 left
  field.insert(field.end(), bad.begin(), bad.end());
  TMemoryStream32 stream(field);
  unZip.ReadNameAndExtraField(stream, 0, static_cast<uint16_t>(field.size()),
                              TExtraFieldMode::Central);
  const TExtraFieldInfo& extra = unZip.Dir().Extra;
  EXPECT_EQ(extra.CompressedHigh, 1);
  EXPECT_EQ(extra.UncompressedHigh, 2);
  EXPECT_EQ(extra.OffsetHigh, 3);
  EXPECT_TRUE(extra.HasAes());
  EXPECT_EQ(extra.AesStrength(), 3);
  EXPECT_EQ(extra.AesMethod(), 8);
  EXPECT_EQ(extra.LastBlockId, 0x1234);
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(field.size()));

  // A field cut short by the end of the archive: the block data that is missing reads as zeros.
  TMemoryStream32 cut(Bytes(aes.begin(), aes.begin() + 7));
  unZip.ReadNameAndExtraField(cut, 0, static_cast<uint16_t>(aes.size()), TExtraFieldMode::Central);
  EXPECT_TRUE(unZip.Dir().Extra.HasAes());
  EXPECT_EQ(unZip.Dir().Extra.Aes[6], 'A');
  EXPECT_EQ(unZip.Dir().Extra.AesStrength(), 0);
  EXPECT_EQ(unZip.Dir().Extra.LastBlockId, 0x9901);
  EXPECT_EQ(cut.Position(), static_cast<int64_t>(aes.size()));

  // The next walk starts from nothing.
  TMemoryStream32 empty;
  unZip.ReadNameAndExtraField(empty, 0, 0, TExtraFieldMode::Local);
  EXPECT_FALSE(unZip.Dir().Extra.HasAes());
  EXPECT_EQ(unZip.Dir().Extra.CompressedHigh, 0);
}

}  // namespace
}  // namespace velmaret
