#include "descriptor/create_jad.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archive/error_codes.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::TempDir;
using test::TextEntry;
using test::ZipBuilder;
using test::ZipEntry;

// A list that records every call the writer makes.
class FakeList : public TJadListHost {
 public:
  explicit FakeList(std::vector<std::string> items = {}) : items(std::move(items)) {}
  int Count() const override {
    calls.push_back("Count");
    return static_cast<int>(items.size());
  }
  std::string Item(int index) const override {
    calls.push_back("Item(" + std::to_string(index) + ")");
    if (index < 0 || index >= static_cast<int>(items.size()))
      throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items[static_cast<size_t>(index)];
  }
  void Delete(int index) override {
    calls.push_back("Delete(" + std::to_string(index) + ")");
    items.erase(items.begin() + index);
  }
  void ShowEmptyListError(const std::string& text) override {
    calls.push_back("ShowEmptyListError(" + text + ")");
  }
  void RunOpenCommand() override { calls.push_back("RunOpenCommand"); }

  std::vector<std::string> items;
  mutable std::vector<std::string> calls;
};

// An entry to be changed field by field (designated initializers would leave fields out).
const std::string kManifest =
    "Manifest-Version: 1.0\r\nMIDlet-1: Game, /icon.png, com.example.Game\r\n"
    "MIDlet-Name: Game\r\n\r\n";
const std::string kManifestLines =
    "Manifest-Version: 1.0\r\nMIDlet-1: Game, /icon.png, com.example.Game\r\n"
    "MIDlet-Name: Game\r\n\r\n";

std::string Expected(const std::string& jarPath, const std::string& lines) {
  std::string name = jarPath.substr(jarPath.rfind('/') + 1);
  return "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(jarPath).size()) +
         "\r\nMIDlet-Jar-URL: " + name + "\r\n" + lines;
}

Bytes GameJar(uint16_t method = 8, const std::string& manifest = kManifest) {
  return ZipBuilder()
      .Add([] {
        ZipEntry folder = TextEntry("META-INF/", "");
        folder.externalAttr = 0x10;
        return folder;
      }())
      .Add("META-INF/MANIFEST.MF", manifest, method)
      .Add("com/example/Game.class", std::string(3000, 'c'), 8)
      .Build();
}

class CreateJadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old) oldTmp_ = old;
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", tmp_.Path().c_str(), 1);
  }
  void TearDown() override {
    // Nothing is left in the temporary folder, after success or failure.
    EXPECT_EQ(test::ListFiles(tmp_.Path()), std::vector<std::string>{});
    if (hadTmp_)
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  std::string Jar(const std::string& name, const Bytes& bytes) {
    std::string path = dir_ / name;
    test::WriteFile(path, bytes);
    return path;
  }
  std::string Descriptor(const std::string& name) {
    return test::ToString(test::ReadFile(dir_ / name));
  }

  TempDir tmp_;
  TempDir dir_;
  TUnJar unJar1{nullptr};

 private:
  std::string oldTmp_;
  bool hadTmp_ = false;
};

TEST_F(CreateJadTest, WritesSizeUrlAndManifestLinesAndRemovesTheEntry) {
  for (uint16_t method : {0, 8}) {
    std::string jar = Jar("game.jar", GameJar(method));
    FakeList list({jar});
    CreateJad(list, unJar1, 0);
    EXPECT_EQ(Descriptor("game.jad"), Expected(jar, kManifestLines)) << "method " << method;
    EXPECT_EQ(list.calls, (std::vector<std::string>{"Count", "Item(0)", "Delete(0)"}));
    EXPECT_TRUE(list.items.empty());
    // Nothing else appears beside the JAR.
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
  }
}

TEST_F(CreateJadTest, CopiesManifestsByTheLineRules) {
  struct Case {
    const char* name;
    std::string manifest;
    std::string lines;
  } cases[] = {
      {"empty", "", ""},
      {"LF ends", "A: 1\nB: 2\n", "A: 1\r\nB: 2\r\n"},
      {"no final line end", "A: 1\r\nB: 2", "A: 1\r\nB: 2\r\n"},
      {"CR only", "A: 1\rB: 2\r", "A: 1B: 2\r\n"},
      {"Ctrl-Z",
       "A: 1\r\nB\x1a junk\r\n\x1a"
       "C: 3\r\n",
       "A: 1\r\nB\r\n"},
      {"long line", std::string(1000, 'v') + "\n", std::string(1000, 'v') + "\r\n"},
  };
  for (const Case& c : cases) {
    std::string jar = Jar("game.jar", GameJar(8, c.manifest));
    unlink((dir_ / "game.jad").c_str());  // each case writes a new descriptor
    FakeList list({jar});
    CreateJad(list, unJar1, 0);
    EXPECT_EQ(Descriptor("game.jad"), Expected(jar, c.lines)) << c.name;
  }
}

TEST_F(CreateJadTest, EmptyListShowsTheDialogThenRunsTheOpenCommand) {
  FakeList list;
  CreateJad(list, unJar1, 0);
  EXPECT_EQ(list.calls, (std::vector<std::string>{
                            "Count", std::string("ShowEmptyListError(") + kNoJarSelectedText + ")",
                            "RunOpenCommand"}));
  EXPECT_EQ(unJar1.ArchiveFile(), "");
  EXPECT_TRUE(unJar1.FileSpec().empty());
}

TEST_F(CreateJadTest, IndexOutsideTheListRaisesTheListErrorBeforeAnythingElse) {
  std::string jar = Jar("game.jar", GameJar());
  for (int index : {-1, 1}) {
    FakeList list({jar});
    try {
      CreateJad(list, unJar1, index);
      FAIL() << "no error for " << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
    }
    EXPECT_EQ(list.items.size(), 1u);
    EXPECT_EQ(unJar1.ArchiveFile(), "");
  }
  EXPECT_FALSE(test::PathExists(dir_ / "game.jad"));
}

TEST_F(CreateJadTest, RemovesOnlyTheEntryAtTheIndex) {
  std::string a = Jar("a.jar", GameJar()), b = Jar("b.jar", GameJar(0)),
              c = Jar("c.jar", GameJar());
  FakeList list({a, b, c});
  CreateJad(list, unJar1, 1);
  EXPECT_EQ(list.items, (std::vector<std::string>{a, c}));
  EXPECT_TRUE(test::PathExists(dir_ / "b.jad"));
  EXPECT_FALSE(test::PathExists(dir_ / "a.jad"));
  // The create-all command: index 0 until the list is empty; the same JAR twice is written twice.
  list.items = {a, c, a};
  while (!list.items.empty()) CreateJad(list, unJar1, 0);
  EXPECT_EQ(Descriptor("a.jad"), Expected(a, kManifestLines));
  EXPECT_EQ(Descriptor("c.jad"), Expected(c, kManifestLines));
}

// What a failure must leave: the error, the entry still in the list, nothing new beside the JAR.
struct FailureCase {
  const char* name;
  std::function<std::string(const TempDir&)> makeJar;  // returns the list entry
  int ioCode;  // the EInOutError code, or 0 for a reader failure
  const char* message;
};

Bytes WithCrc(uint32_t crc) {
  ZipEntry manifest = TextEntry("META-INF/MANIFEST.MF", kManifest, 8);
  manifest.crc = crc;
  return ZipBuilder().Add(manifest).Build();
}

Bytes EncipheredManifest(const std::string& name) {
  ZipEntry manifest = TextEntry(name, kManifest);
  manifest.flags = 1;
  manifest.compressed = test::ToBytes(std::string(12, 'k') + kManifest);
  return ZipBuilder().Add(manifest).Build();
}

const FailureCase kFailures[] = {
    {"MissingJar", [](const TempDir& d) { return d / "missing.jar"; }, 2, "File not found"},
    {"MissingFolder", [](const TempDir& d) { return d / "nowhere/game.jar"; }, 3,
     "Invalid filename"},
    {"JarWithoutManifest",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jar", ZipBuilder().Add("a.txt", "a").Build());
       return d / "game.jar";
     },
     3, "Invalid filename"},
    {"MetaInfWithoutManifest",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jar", ZipBuilder().Add("META-INF/sub/MANIFEST.MF", "x").Build());
       return d / "game.jar";
     },
     2, "File not found"},
    {"NotAZipFile",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jar", std::string("This is plain text, not an archive.\n"));
       return d / "game.jar";
     },
     3, "Invalid filename"},
    {"JarIsAFolder",
     [](const TempDir& d) {
       mkdir((d / "game.jar").c_str(), 0755);
       return d / "game.jar";
     },
     21, "I/O error 21"},
    {"ManifestFailsItsCrc",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jar", WithCrc(0x12345678));
       return d / "game.jar";
     },
     0, "File fails CRC check"},
    {"ManifestMethodUnsupported",
     [](const TempDir& d) {
       ZipEntry manifest = TextEntry("META-INF/MANIFEST.MF", kManifest, 12);
       manifest.compressed = test::ToBytes("garbage");
       test::WriteFile(d / "game.jar", ZipBuilder().Add(manifest).Build());
       return d / "game.jar";
     },
     0, "Unsupported compression method"},
    {"ManifestEnciphered",
     [](const TempDir& d) {
       ZipEntry manifest = TextEntry("META-INF/MANIFEST.MF", kManifest);
       manifest.flags = 1;
       manifest.compressed = test::ToBytes(std::string(12, 'k') + kManifest);
       test::WriteFile(d / "game.jar", ZipBuilder().Add(manifest).Build());
       return d / "game.jar";
     },
     0, "File fails CRC check"},
    // An entry that gets no file is reported by its stored name, which may spell the
    // manifest's path in ways the output path does not.
    {"ManifestEncipheredUnderADotFolder",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jar", EncipheredManifest("./META-INF/MANIFEST.MF"));
       return d / "game.jar";
     },
     0, "File fails CRC check"},
    {"ManifestEncipheredUnderADrivePrefix",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jar", EncipheredManifest("C:META-INF//MANIFEST.MF"));
       return d / "game.jar";
     },
     0, "File fails CRC check"},
    {"ManifestDataCutShort",
     [](const TempDir& d) {
       ZipEntry manifest = TextEntry("META-INF/MANIFEST.MF", kManifest, 8);
       Bytes deflated = test::DeflateRaw(manifest.data);
       manifest.compressed = Bytes(deflated.begin(), deflated.begin() + deflated.size() / 2);
       test::WriteFile(d / "game.jar", ZipBuilder().Add(manifest).Build());
       return d / "game.jar";
     },
     0, "File fails CRC check"},
    {"ManifestLargerThanItHolds",
     [](const TempDir& d) {
       ZipEntry manifest = TextEntry("META-INF/MANIFEST.MF", kManifest, 8);
       manifest.uncompressedSize = 0xFFFFFFF0;
       test::WriteFile(d / "game.jar", ZipBuilder().Add(manifest).Build());
       return d / "game.jar";
     },
     0, "File fails CRC check"},
    {"JarNamedLikeItsDescriptor",
     [](const TempDir& d) {
       test::WriteFile(d / "game.jad", GameJar());
       return d / "game.jad";
     },
     5, "File access denied"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The number of file descriptors this process holds open.
size_t OpenFileCount() { return test::ListFiles("/proc/self/fd").size(); }

class CreateJadFailureTest : public CreateJadTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CreateJadFailureTest, RaisesAndLeavesEverythingAsItWas) {
  std::string jar = GetParam().makeJar(dir_);
  // Once without a descriptor, once with an old one, which stays as it was.
  const std::string descriptor = DescriptorPath(jar);
  for (bool oldDescriptor : {false, true}) {
    if (oldDescriptor) {
      if (descriptor == jar || !DirectoryExists(ExtractFileDir(descriptor))) break;
      test::WriteFile(descriptor, std::string("MIDlet-Name: old\r\n"));
    }
    std::vector<std::string> before = test::ListFiles(dir_.Path());
    std::vector<Bytes> contents;
    for (const std::string& f : before)
      if (f.back() != '/') contents.push_back(test::ReadFile(dir_ / f));
    FakeList list({jar});
    const size_t openFiles = OpenFileCount();
    try {
      CreateJad(list, unJar1, 0);
      FAIL() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, GetParam().ioCode);
      EXPECT_EQ(e.Message(), GetParam().message);
    } catch (const E_RAISE& e) {
      EXPECT_EQ(GetParam().ioCode, 0) << e.Message();
      EXPECT_EQ(e.Message(), GetParam().message);
    }
    // Every file the call opened is closed again.
    EXPECT_EQ(OpenFileCount(), openFiles);
    EXPECT_EQ(list.items, std::vector<std::string>{jar});
    EXPECT_EQ(test::ListFiles(dir_.Path()), before);
    std::vector<Bytes> after;
    for (const std::string& f : before)
      if (f.back() != '/') after.push_back(test::ReadFile(dir_ / f));
    EXPECT_EQ(after, contents);
    // The hooks the writer put on the component are gone again.
    EXPECT_FALSE(unJar1.OnError);
    EXPECT_FALSE(unJar1.OnEnd);
  }
}

INSTANTIATE_TEST_SUITE_P(Failures, CreateJadFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateJadTest, ReadOnlyDescriptorIsAccessDeniedAndKeepsItsContent) {
  std::string jar = Jar("game.jar", GameJar());
  test::WriteFile(dir_ / "game.jad", std::string("old\r\n"));
  chmod((dir_ / "game.jad").c_str(), 0444);
  auto run = [&]() -> int {
    FakeList list({jar});
    try {
      CreateJad(list, unJar1, 0);
    } catch (const EInOutError& e) {
      return e.Message() == "File access denied" && list.items.size() == 1 ? e.ErrorCode : 99;
    } catch (...) {
      return 98;
    }
    return 0;
  };
  // The superuser may write anywhere: the call runs as an ordinary user.
  chmod(dir_.Path().c_str(), 0777);
  chmod(tmp_.Path().c_str(), 0777);
  EXPECT_EQ(test::RunAsOrdinaryUser(run), 5);
  EXPECT_EQ(Descriptor("game.jad"), "old\r\n");
}

TEST_F(CreateJadTest, NamedPipeInTheDescriptorsPlaceFailsAtOnce) {
  std::string jar = Jar("game.jar", GameJar());
  ASSERT_EQ(mkfifo((dir_ / "game.jad").c_str(), 0644), 0);
  FakeList list({jar});
  try {
    CreateJad(list, unJar1, 0);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "I/O error " + std::to_string(ENXIO));
  }
  EXPECT_EQ(list.items.size(), 1u);
}

TEST_F(CreateJadTest, ReplacesAnExistingDescriptor) {
  std::string jar = Jar("game.jar", GameJar());
  // The old values of what the JAR holds give way to the JAR's.
  test::WriteFile(dir_ / "game.jad",
                  "MIDlet-Jar-Size: 1\r\nMIDlet-Jar-URL: old.jar\r\nMIDlet-Name: " +
                      std::string(10000, 'o') + "\r\n");
  FakeList list({jar});
  CreateJad(list, unJar1, 0);
  EXPECT_EQ(Descriptor("game.jad"), Expected(jar, kManifestLines));
}

TEST_F(CreateJadTest, LeavesTheUsersOwnMetaInfFolderAlone) {
  std::string jar = Jar("game.jar", GameJar(8, "From-The-Jar: yes\r\n"));
  mkdir((dir_ / "META-INF").c_str(), 0755);
  test::WriteFile(dir_ / "META-INF/MANIFEST.MF", std::string("Users-Own: manifest\n"));
  chmod((dir_ / "META-INF/MANIFEST.MF").c_str(), 0444);
  test::WriteFile(dir_ / "META-INF/notes.txt", std::string("keep me"));
  struct stat st {};
  stat((dir_ / "META-INF/MANIFEST.MF").c_str(), &st);
  // Not even an owner that asks before overwriting is asked: nothing is written there.
  int asked = 0;
  unJar1.OnFileExists = [&](TZipCommon*, const std::string&, std::string&, TOverwriteMode&) {
    ++asked;
  };
  for (bool confirm : {false, true}) {
    unJar1.SetConfirmOverwrites(confirm);
    FakeList list({jar});
    CreateJad(list, unJar1, 0);
    EXPECT_EQ(unJar1.ConfirmOverwrites(), confirm);
    EXPECT_EQ(Descriptor("game.jad"), Expected(jar, "From-The-Jar: yes\r\n"));
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Descriptor("META-INF/MANIFEST.MF"), "Users-Own: manifest\n");
  EXPECT_EQ(Descriptor("META-INF/notes.txt"), "keep me");
  struct stat after {};
  stat((dir_ / "META-INF/MANIFEST.MF").c_str(), &after);
  EXPECT_EQ(after.st_mode, st.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
  EXPECT_EQ(test::ListFiles(dir_.Path()),
            (std::vector<std::string>{"META-INF/", "META-INF/MANIFEST.MF", "META-INF/notes.txt",
                                      "game.jad", "game.jar"}));
}

TEST_F(CreateJadTest, FindsTheManifestWhateverItsLetterCaseAndIgnoresOtherManifests) {
  struct Case {
    const char* name;
    Bytes jar;
  } cases[] = {
      {"lower case", ZipBuilder().Add("meta-inf/manifest.mf", kManifest, 8).Build()},
      // Of several, the exact spelling wins, and of equal ones the last, as files written in
      // turn would leave it.
      {"exact spelling first", ZipBuilder()
                                   .Add("meta-inf/MANIFEST.MF", "Other: one\r\n", 8)
                                   .Add("META-INF/MANIFEST.MF", kManifest, 8)
                                   .Add("META-INF/manifest.mf", "Other: two\r\n", 8)
                                   .Build()},
      {"the last of equal ones", ZipBuilder()
                                     .Add("META-INF/MANIFEST.MF", std::string(70000, 'o'), 8)
                                     .Add("META-INF/MANIFEST.MF", kManifest, 0)
                                     .Build()},
      {"lib/MANIFEST.MF before it", ZipBuilder()
                                        .Add("lib/MANIFEST.MF", "Other: one\r\n", 8)
                                        .Add("META-INF/MANIFEST.MF", kManifest, 8)
                                        .Build()},
      // A damaged manifest elsewhere does not matter.
      {"damaged lib/MANIFEST.MF", ZipBuilder()
                                      .Add([] {
                                        ZipEntry other = TextEntry("lib/MANIFEST.MF", "x");
                                        other.crc = 7;
                                        return other;
                                      }())
                                      .Add("META-INF/MANIFEST.MF", kManifest, 0)
                                      .Build()},
  };
  for (const Case& c : cases) {
    std::string jar = Jar("game.jar", c.jar);
    FakeList list({jar});
    CreateJad(list, unJar1, 0);
    EXPECT_EQ(Descriptor("game.jad"), Expected(jar, kManifestLines)) << c.name;
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}))
        << c.name;
  }
}

TEST_F(CreateJadTest, LeavesExtractDirAtTheJarsFolderForALaterExtract) {
  for (bool fails : {false, true}) {
    std::string jar = Jar("game.jar", fails ? WithCrc(7) : GameJar());
    FakeList list({jar});
    if (fails)
      EXPECT_THROW(CreateJad(list, unJar1, 0), E_RAISE);
    else
      CreateJad(list, unJar1, 0);
    EXPECT_EQ(unJar1.ExtractDir(), dir_.Path() + "/");
    EXPECT_EQ(unJar1.EntryOutput(), nullptr);
  }
  // A later Extract that does not set it writes the manifest as files into the JAR's folder,
  // and nowhere else.
  unJar1.SetArchiveFile(Jar("game.jar", GameJar()));
  EXPECT_EQ(unJar1.Extract(), 1);
  EXPECT_EQ(Descriptor("META-INF/MANIFEST.MF"), kManifest);
}

TEST_F(CreateJadTest, NamesTheDescriptorAfterTheJar) {
  struct Case {
    const char* jar;
    const char* descriptor;
  } cases[] = {
      {"game.demo.jar", "game.demo.jad"},
      {"GAME.JAR", "GAME.jad"},
      {"noext", ".jad"},
      {"build-1:2.jar", "build-1:2.jad"},
      {"Procenty mi\xc5\x82o\xc5\x9b"
       "ci.jar",
       "Procenty mi\xc5\x82o\xc5\x9b"
       "ci.jad"},
  };
  for (const Case& c : cases) {
    std::string jar = Jar(c.jar, GameJar());
    FakeList list({jar});
    CreateJad(list, unJar1, 0);
    EXPECT_EQ(Descriptor(c.descriptor), Expected(jar, kManifestLines)) << c.jar;
    unlink((dir_ / c.descriptor).c_str());
    unlink(jar.c_str());
  }
}

uint64_t GetLe64(const Bytes& b, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}
void SetLe64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(CreateJadTest, TakesTheLow32BitsOfTheSizeOfAJarOf4GiBOrMore) {
  // A Zip64 archive whose central directory lies beyond 4 GiB, behind a hole (a sparse file).
  Bytes zip = ZipBuilder().Add("META-INF/MANIFEST.MF", kManifest, 8).Zip64Records(true).Build();
  size_t record = zip.size() - 22 - 20 - 56;
  size_t dirStart = static_cast<size_t>(GetLe64(zip, record + 48));
  const uint64_t hole = (uint64_t{1} << 32) + 1000;
  SetLe64(zip, record + 48, dirStart + hole);
  SetLe64(zip, record + 56 + 8, record + hole);
  for (int i = 0; i < 4; ++i) zip[zip.size() - 6 + i] = 0xFF;  // the end record's offset
  std::string jar = dir_ / "big.jar";
  test::WriteFile(jar, Bytes(zip.begin(), zip.begin() + dirStart));
  int fd = open(jar.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, zip.data() + dirStart, zip.size() - dirStart, dirStart + hole),
            static_cast<ssize_t>(zip.size() - dirStart));
  close(fd);
  uint64_t size = zip.size() + hole;
  FakeList list({jar});
  CreateJad(list, unJar1, 0);
  EXPECT_EQ(Descriptor("big.jad"), "MIDlet-Jar-Size: " + std::to_string(size & 0xFFFFFFFFu) +
                                       "\r\nMIDlet-Jar-URL: big.jar\r\n" + kManifestLines);
}

TEST_F(CreateJadTest, PutsBackTheComponentsOwnHandlersWhichStillGetTheirReports) {
  std::vector<int32_t> errors;
  std::vector<bool> ends;
  unJar1.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&,
                       int32_t code) { errors.push_back(code); };
  std::string jar = Jar("game.jar", WithCrc(1));
  FakeList list({jar});
  EXPECT_THROW(CreateJad(list, unJar1, 0), E_RAISE);
  // Without an OnEnd handler the failed check is an error report, as the component makes it.
  EXPECT_EQ(errors, std::vector<int32_t>{kCrcCheckFailed});
  ASSERT_TRUE(unJar1.OnError);
  EXPECT_FALSE(unJar1.OnEnd);

  errors.clear();
  unJar1.OnEnd = [&](TZipCommon*, const std::string&, bool pass) { ends.push_back(pass); };
  EXPECT_THROW(CreateJad(list, unJar1, 0), E_RAISE);
  EXPECT_EQ(ends, std::vector<bool>{false});
  EXPECT_TRUE(errors.empty());
  unJar1.OnError(&unJar1, "", "", "", 1);
  EXPECT_EQ(errors, std::vector<int32_t>{1});
}

}  // namespace
}  // namespace velmaret
