// Hostile archives and hostile places: entries whose declared size lies, a disk that fills up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include "archive/unzip/extraction_support.h"
#include "platform/file_system.h"
#include "platform/ui_hooks.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::Extraction;
using test::ReadFile;
using test::ZipBuilder;
using test::ZipEntry;

// The archive with the declared uncompressed size of the entry called name set to size in its
// central and its local header.
Bytes WithDeclaredSize(Bytes zip, const std::string& name, uint32_t size) {
  size_t end = zip.size() - 22;
  while (end > 0 && Le32(&zip[end]) != kEndRecordSig) --end;
  size_t at = Le32(&zip[end + 16]);
  for (unsigned i = 0; i < Le16(&zip[end + 10]); ++i) {
    const size_t nameLength = Le16(&zip[at + 28]);
    if (std::string(zip.begin() + static_cast<long>(at) + 46,
                    zip.begin() + static_cast<long>(at + 46 + nameLength)) == name) {
      PutLe32(&zip[at + 24], size);
      PutLe32(&zip[Le32(&zip[at + 42]) + 22], size);
    }
    at += 46 + nameLength + Le16(&zip[at + 30]) + Le16(&zip[at + 32]);
  }
  return zip;
}

Bytes Zip64Block(uint64_t value) {
  Bytes block;
  test::PutLe16(block, 0x0001);
  test::PutLe16(block, 8);
  test::PutLe64(block, value);
  return block;
}

TEST(HostileArchiveTest, AnEntryDecodingToAnotherSizeThanDeclaredFailsItsCheck) {
  const std::string text = std::string(100, 't');
  ZipEntry stored = test::TextEntry("e", std::string(1000, 's'));
  ZipEntry deflated = test::TextEntry("e", text, 8);
  ZipEntry zip64 = deflated;
  zip64.uncompressedSize = 0xFFFFFFFF;
  zip64.localExtra = zip64.centralExtra = Zip64Block(uint64_t{1} << 46);
  const Bytes deflatedZip = ZipBuilder().Add(deflated).Build();
  struct Case {
    std::string what;
    Bytes archive;  // its true form; the entry e is then given a lying size
    std::string entry;
    int64_t change;  // added to the true size
  } cases[] = {
      {"stored, declared larger", ZipBuilder().Add(stored).Build(), "e", 100},
      {"stored, declared smaller", ZipBuilder().Add(stored).Build(), "e", -100},
      {"deflated, declared 0xFFFFFFF0", deflatedZip, "e", 0xFFFFFFF0 - 100},
      {"deflated, declared smaller", deflatedZip, "e", -1},
      {"shrunk", ReadFile(test::FixturePath("legacy/hw_shrink.zip")), "code/Widget.java", 100},
      {"reduced, factor 1", ReadFile(test::FixturePath("legacy/hw_reduce1.zip")),
       "code/Widget.java", 100},
      {"reduced, factor 4", ReadFile(test::FixturePath("legacy/hw_reduce4.zip")),
       "code/Widget.java", 100},
      {"imploded", ReadFile(test::FixturePath("legacy/hw_implode_4k2.zip")), "code/Widget.java",
       100},
      {"deflate64", ReadFile(test::FixturePath("legacy/7z_deflate64.zip")), "code/Widget.java",
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Extraction truth;
    ASSERT_EQ(truth.Run(c.archive, {c.entry}), 1);
    ASSERT_TRUE(truth.reports.empty());
    const std::string content = truth.Content(c.entry);

    Extraction x;
    const auto lie = static_cast<uint32_t>(static_cast<int64_t>(content.size()) + c.change);
    EXPECT_EQ(x.Run(WithDeclaredSize(c.archive, c.entry, lie), {c.entry}), 1);
    EXPECT_EQ(x.Codes(), std::vector<int32_t>{kCrcCheckFailed});
    // The bytes decoded are kept.
    const std::string got = x.Content(c.entry);
    const size_t common = std::min(got.size(), content.size());
    EXPECT_EQ(got.substr(0, common), content.substr(0, common));
    EXPECT_GE(got.size(), std::min<size_t>(lie, content.size()));
  }

  // A Zip64 entry declaring 2^46 bytes that holds 100.
  Extraction x;
  EXPECT_EQ(x.Run(ZipBuilder().Add(zip64).Add("after", "after").Build()), 2);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>{kCrcCheckFailed});
  EXPECT_EQ(x.reports[0].fileName, x.Out("e"));
  EXPECT_EQ(x.Content("e"), text);
  EXPECT_EQ(x.Content("after"), "after");
}

// A folder with little room left: a small tmpfs mounted there, filled up to the last few
// kilobytes, where the tests may mount one (as root in CI); otherwise a file-size limit of as
// many bytes, with SIGXFSZ ignored, so that a write beyond it fails with EFBIG.
class LittleRoom {
 public:
  static constexpr int64_t kRoom = 8192;

  explicit LittleRoom(const std::string& folder) : folder_(folder) {
    ForceDirectories(folder_);
    mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (mounted_) {
      struct statvfs fs {};
      statvfs(folder_.c_str(), &fs);
      const int64_t free = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_bsize);
      test::WriteFile(folder_ + "/.filler", Bytes(static_cast<size_t>(free - kRoom), 'f'));
    } else {
      getrlimit(RLIMIT_FSIZE, &savedLimit_);
      struct rlimit limit = savedLimit_;
      limit.rlim_cur = kRoom;
      setrlimit(RLIMIT_FSIZE, &limit);
      savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    }
  }
  ~LittleRoom() {
    if (mounted_) {
      umount(folder_.c_str());
    } else {
      setrlimit(RLIMIT_FSIZE, &savedLimit_);
      signal(SIGXFSZ, savedHandler_);
    }
  }
  LittleRoom(const LittleRoom&) = delete;
  LittleRoom& operator=(const LittleRoom&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  struct rlimit savedLimit_ {};
  void (*savedHandler_)(int) = SIG_DFL;
};

TEST(HostileArchiveTest, AFullDiskIsReportedOnceAndEndsTheEntryForEveryMethod) {
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i) + "\n";
  struct Case {
    std::string what;
    Bytes archive;
    std::string entry;
    bool shown;  // the message box: every method but deflate shows it
  } cases[] = {
      {"stored", ZipBuilder().Add("e", std::string(100000, 's')).Build(), "e", true},
      {"deflated", ZipBuilder().Add("e", text, 8).Build(), "e", false},
      {"shrunk", ReadFile(test::FixturePath("legacy/big_shrink.zip")), "big/journal.txt", true},
      {"reduced", ReadFile(test::FixturePath("legacy/hw_reduce1.zip")), "sizes/s32768.bin", true},
      {"imploded", ReadFile(test::FixturePath("legacy/big_implode.zip")), "big/journal.txt", true},
      {"deflate64", ReadFile(test::FixturePath("legacy/7z_deflate64.zip")), "data/fill_ff_100k.bin",
       true},
  };
  test::TempDir work;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(work / "a.zip", c.archive);
    std::vector<std::string> events;
    std::vector<std::string> boxes;
    GetUiHooks().showMessage = [&](const std::string& m) { boxes.push_back(m); };
    int32_t count;
    {
      LittleRoom room(work / "full");
      TUnJar unZip(nullptr);
      unZip.OnError = [&](TZipCommon*, const std::string&, const std::string& extended,
                          const std::string&, int32_t code) {
        events.push_back(std::to_string(code) + (code == kDiskFull ? " " + extended : ""));
      };
      unZip.OnProgress = [&](TZipCommon*, uint8_t, uint8_t) { events.push_back("progress"); };
      unZip.SetArchiveFile(work / "a.zip");
      unZip.SetFileSpec({c.entry});
      unZip.SetExtractDir(work / "full");
      count = unZip.Extract();
      // The partial file stays, cut where the room ended.
      struct stat st {};
      EXPECT_EQ(stat((work / ("full/" + c.entry)).c_str(), &st), 0);
      EXPECT_LE(st.st_size, LittleRoom::kRoom);
    }
    GetUiHooks().showMessage = nullptr;
    EXPECT_EQ(count, 0);
    // One report of the full disk naming the output file; decoding ends there (one progress
    // step at most for the entry's end), and the entry goes to its end check.
    const std::string full = std::to_string(kDiskFull) + " " + work / ("full/" + c.entry);
    auto at = std::find(events.begin(), events.end(), full);
    ASSERT_NE(at, events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), full), 1);
    std::vector<std::string> after(at + 1, events.end());
    after.erase(std::remove(after.begin(), after.end(), "progress"), after.end());
    EXPECT_EQ(after, std::vector<std::string>{std::to_string(kCrcCheckFailed)});
    EXPECT_LE(std::count(at, events.end(), "progress"), 1);
    EXPECT_EQ(boxes, c.shown ? std::vector<std::string>{"Disk full"} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace velmaret
