// Hostile archives and hostile places: bombs of overlapping entries, entries whose declared size
// lies, a disk that fills up, links planted in the target folder, names too long or made to drive
// a terminal, damaged directories.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <optional>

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
    int32_t count;
    {
      TUiHooksScope hooks({.processMessages = nullptr,
                           .showMessage = [&](const std::string& m) { boxes.push_back(m); }});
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

// ZIP records written by hand, for archives whose entries share their bytes.
Bytes LocalHeader(const std::string& name, uint16_t method, uint32_t crc, uint32_t compressed,
                  uint32_t uncompressed, uint16_t flags = 0) {
  Bytes h;
  test::PutLe32(h, kLocalHeaderSig);
  test::PutLe16(h, 20);
  test::PutLe16(h, flags);
  test::PutLe16(h, method);
  test::PutLe32(h, 0x52A32060);
  test::PutLe32(h, crc);
  test::PutLe32(h, compressed);
  test::PutLe32(h, uncompressed);
  test::PutLe16(h, static_cast<uint16_t>(name.size()));
  test::PutLe16(h, 0);
  h.insert(h.end(), name.begin(), name.end());
  return h;
}

// A central header for the entry whose local header is local (its fields taken from there).
Bytes CentralHeader(const Bytes& local, const std::string& name, uint32_t offset) {
  Bytes h;
  test::PutLe32(h, kCentralHeaderSig);
  test::PutLe16(h, 20);
  h.insert(h.end(), local.begin() + 4, local.begin() + 26);  // version needed .. sizes
  test::PutLe16(h, static_cast<uint16_t>(name.size()));
  for (int i = 0; i < 4; ++i) test::PutLe16(h, 0);  // extra, comment, disk, internal
  test::PutLe32(h, 0);                              // external attributes
  test::PutLe32(h, offset);
  h.insert(h.end(), name.begin(), name.end());
  return h;
}

// Local part, then the central headers and the end record.
Bytes WithDirectory(Bytes zip, const std::vector<Bytes>& centrals) {
  const auto offset = static_cast<uint32_t>(zip.size());
  uint32_t size = 0;
  for (const Bytes& c : centrals) {
    zip.insert(zip.end(), c.begin(), c.end());
    size += static_cast<uint32_t>(c.size());
  }
  test::PutLe32(zip, kEndRecordSig);
  test::PutLe32(zip, 0);
  test::PutLe16(zip, static_cast<uint16_t>(centrals.size()));
  test::PutLe16(zip, static_cast<uint16_t>(centrals.size()));
  test::PutLe32(zip, size);
  test::PutLe32(zip, offset);
  test::PutLe16(zip, 0);
  return zip;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A stored readme, then one local header with a deflated kernel, and 100 central headers for
// it under different names.
Bytes StackedBomb(const Bytes& kernel) {
  const Bytes readme = test::ToBytes("read me");
  Bytes zip = LocalHeader("readme.txt", 0, test::Crc32Of(readme), 7, 7);
  std::vector<Bytes> centrals = {CentralHeader(zip, "readme.txt", 0)};
  zip = Concat(zip, readme);
  const Bytes deflated = test::DeflateRaw(kernel, 9);
  const auto at = static_cast<uint32_t>(zip.size());
  const Bytes local =
      LocalHeader("bomb0", 8, test::Crc32Of(kernel), static_cast<uint32_t>(deflated.size()),
                  static_cast<uint32_t>(kernel.size()));
  zip = Concat(Concat(zip, local), deflated);
  for (int i = 0; i < 100; ++i)
    centrals.push_back(CentralHeader(local, "bomb" + std::to_string(i), at));
  return WithDirectory(zip, centrals);
}

// Overlapping entries built as David Fifield's "better zip bomb" is: each entry's deflate data
// is a stored block quoting the next entry's local header, then that entry's data, down to a
// deflated kernel that all of them share; a stored readme comes first.
Bytes OverlappingBomb(const Bytes& kernel, int entries) {
  const Bytes readme = test::ToBytes("read me");
  Bytes head = LocalHeader("readme.txt", 0, test::Crc32Of(readme), 7, 7);
  std::vector<Bytes> centrals = {CentralHeader(head, "readme.txt", 0)};
  head = Concat(head, readme);
  // From the last entry back: its data (compressed) and what it decodes to.
  Bytes data = test::DeflateRaw(kernel, 9);
  Bytes output = kernel;
  std::vector<Bytes> locals(static_cast<size_t>(entries));
  for (int i = entries - 1; i >= 0; --i) {
    const std::string name = "file" + std::to_string(i);
    locals[static_cast<size_t>(i)] =
        LocalHeader(name, 8, test::Crc32Of(output), static_cast<uint32_t>(data.size()),
                    static_cast<uint32_t>(output.size()));
    if (i == 0) break;
    const Bytes& quoted = locals[static_cast<size_t>(i)];
    Bytes block = {0x00};  // a stored block, not the last
    test::PutLe16(block, static_cast<uint16_t>(quoted.size()));
    test::PutLe16(block, static_cast<uint16_t>(~quoted.size()));
    data = Concat(Concat(block, quoted), data);
    output = Concat(quoted, output);
  }
  // Laid out: each local header, then the stored-block header that quotes the next one.
  Bytes zip = head;
  for (int i = 0; i < entries; ++i) {
    const auto at = static_cast<uint32_t>(zip.size());
    const Bytes& local = locals[static_cast<size_t>(i)];
    centrals.push_back(CentralHeader(local, "file" + std::to_string(i), at));
    zip = Concat(zip, local);
    if (i + 1 < entries) {
      Bytes block = {0x00};
      test::PutLe16(block, static_cast<uint16_t>(locals[static_cast<size_t>(i) + 1].size()));
      test::PutLe16(block, static_cast<uint16_t>(~locals[static_cast<size_t>(i) + 1].size()));
      zip = Concat(zip, block);
    }
  }
  zip = Concat(zip, test::DeflateRaw(kernel, 9));
  return WithDirectory(zip, centrals);
}

// Entries of one stored file each whose local headers set flag bit 3 and defer their CRC and
// sizes, with no data descriptor after the data: the next header follows at once.
Bytes WithoutDescriptors(const std::vector<std::string>& names) {
  Bytes zip;
  std::vector<Bytes> centrals;
  for (const std::string& name : names) {
    const Bytes data = test::ToBytes("data of " + name);
    const auto size = static_cast<uint32_t>(data.size());
    Bytes central =
        CentralHeader(LocalHeader(name, 0, test::Crc32Of(data), size, size, kDataDescriptorFlag),
                      name, static_cast<uint32_t>(zip.size()));
    centrals.push_back(central);
    zip = Concat(Concat(zip, LocalHeader(name, 0, 0, 0, 0, kDataDescriptorFlag)), data);
  }
  return WithDirectory(zip, centrals);
}

// Every file and folder below root but those below skip, with its type, mode, size, date and
// content: what the run must leave as it was.
std::map<std::string, std::string> Snapshot(const std::string& root, const std::string& skip) {
  std::map<std::string, std::string> files;
  for (const std::string& rel : test::ListFiles(root)) {
    if (rel.rfind(skip, 0) == 0) continue;
    struct stat st {};
    lstat((root + "/" + rel).c_str(), &st);
    std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) state += " " + test::ToString(ReadFile(root + "/" + rel));
    files[rel] = state;
  }
  return files;
}

TEST(HostileArchiveTest, EachHostileArchiveGivesWhatItMust) {
  // A kernel that would come to 800 MiB if the bombs' entries were all written.
  const Bytes kernel(8 << 20, 0);
  const std::string refused = "velmaret-cli: 25115 Bad offset to local header: ";
  std::vector<std::string> stackedErr, overlappingErr;
  for (int i = 1; i < 100; ++i) stackedErr.push_back(refused + "bomb" + std::to_string(i));
  for (int i = 1; i < 10; ++i) overlappingErr.push_back(refused + "file" + std::to_string(i));
  // One line for an output that cannot be made, with the reason.
  auto failed = [](const std::string& path, const std::string& reason) {
    return std::vector<std::string>{"velmaret-cli: 25235 Error opening file: " + path + " (" +
                                    reason + ")"};
  };
  static const std::string viaLink = "a symbolic link is in the way";
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  ZipEntry deflated = test::TextEntry("e", std::string(100, 't'), 8);
  ZipEntry declaredHuge = deflated;
  declaredHuge.uncompressedSize = 0xFFFFFFF0;
  ZipEntry zip64 = deflated;
  zip64.uncompressedSize = 0xFFFFFFFF;
  zip64.localExtra = zip64.centralExtra = Zip64Block(uint64_t{1} << 46);
  std::string text;
  for (int i = 0; text.size() < (1u << 20); ++i) text += "line " + std::to_string(i) + "\n";

  const std::string longPart = "a/" + std::string(300, 'B') + "/c";
  std::string longPath;
  while (longPath.size() <= PATH_MAX) longPath += std::string(200, 'd') + "/";
  longPath += "f";
  ZipBuilder modes;
  for (const auto& [name, unixMode] : std::vector<std::pair<std::string, uint32_t>>{
           {"link", 0120777}, {"fifo", 0010666}, {"tool", 0100777}, {"setuid", 0104777}}) {
    ZipEntry e = test::TextEntry(name, "/etc/passwd");
    e.externalAttr = unixMode << 16;
    modes.Add(e);
  }
  ZipEntry osc = test::TextEntry("t\x1b]0;owned\x07.txt", "x");
  osc.crc = 1;
  ZipEntry notUtf8 = test::TextEntry("\xff\xc0\xaf.txt", "y");
  notUtf8.crc = 1;

  // Planted in OUT before the run: links to the victim beside OUT, and to its folder.
  auto hardLink = [](const std::string& dir) {
    link((dir + "/elsewhere/victim").c_str(), (dir + "/out/x").c_str());
  };
  auto symbolicLinks = [](const std::string& dir) {
    symlink((dir + "/elsewhere/victim").c_str(), (dir + "/out/x").c_str());
    symlink((dir + "/elsewhere").c_str(), (dir + "/out/d").c_str());
  };
  const std::string badBase = test::FixturePath("peers/go/test-badbase.zip");
  const std::string invalidOffset = test::FixturePath("peers/zip2/invalid_offset.zip");

  struct Row {
    std::string what = {};
    Bytes archive = {};  // written as a.zip; when empty, path is read in place
    std::string path = {};
    std::string options = {};                            // the command and its options (extract)
    std::function<void(const std::string&)> plant = {};  // puts links into OUT first
    bool littleRoom = false;                             // OUT has little room left
    std::vector<std::string> err = {};                   // standard error, line by line
    std::vector<std::string> files = {};                 // everything in OUT afterwards
    std::map<std::string, std::string> contents = {};
    std::map<std::string, mode_t> modes = {};
    int status = 0;
  } rows[] = {
      {.what = "100 entries on one local header",
       .archive = StackedBomb(kernel),
       .err = stackedErr,
       .files = {"bomb0", "readme.txt"},
       .contents = {{"readme.txt", "read me"}},
       .status = 1},
      {.what = "entries reaching into one another",
       .archive = OverlappingBomb(kernel, 10),
       .err = overlappingErr,
       .files = {"file0", "readme.txt"},
       .status = 1},
      {.what = "the same, tested",
       .archive = StackedBomb(kernel),
       .options = "test",
       .err = stackedErr,
       .status = 1},
      {.what = "flag bit 3 without data descriptors",
       .archive = WithoutDescriptors({"a", "b", "c"}),
       .files = {"a", "b", "c"},
       .contents = {{"c", "data of c"}}},
      {.what = "data descriptors",
       .archive = ZipBuilder()
                      .Add(test::TextEntry("a", "1", 8, kDataDescriptorFlag))
                      .Add(test::TextEntry("b", "", 0, kDataDescriptorFlag))
                      .Add(test::TextEntry("c", "3", 0, kDataDescriptorFlag))
                      .Build(),
       .files = {"a", "b", "c"}},
      {.what = "a hard link planted in OUT",
       .archive = ZipBuilder().Add("x", "new").Build(),
       .plant = hardLink,
       .files = {"x"},
       .contents = {{"x", "new"}}},
      {.what = "symbolic links planted in OUT",
       .archive = ZipBuilder().Add("x", "new").Add("d/y", "new").Build(),
       .plant = symbolicLinks,
       .err = join(failed("out/x", viaLink), failed("out/d/y", viaLink)),
       .files = {"d", "x"},
       .status = 1},
      {.what = "a deflated entry declaring 0xFFFFFFF0 bytes",
       .archive = ZipBuilder().Add(declaredHuge).Build(),
       .err = {"velmaret-cli: 25151 File fails CRC check: out/e"},
       .files = {"e"},
       .contents = {{"e", std::string(100, 't')}},
       .status = 1},
      {.what = "a Zip64 entry declaring 2^46 bytes",
       .archive = ZipBuilder().Add(zip64).Build(),
       .err = {"velmaret-cli: 25151 File fails CRC check: out/e"},
       .files = {"e"},
       .contents = {{"e", std::string(100, 't')}},
       .status = 1},
      {.what = "a full disk",
       .archive = ZipBuilder().Add("e", text, 8).Build(),
       .littleRoom = true,
       .err = {"velmaret-cli: 25160 Disk full: out/e (from a.zip)",
               "velmaret-cli: 25151 File fails CRC check: out/e"},
       .files = {"e"},
       .status = 1},
      {.what = "names too long for the platform",
       .archive = ZipBuilder().Add(longPart, "c").Add(longPath, "f").Add("ok", "ok").Build(),
       .err = join(failed("out/" + longPart, "File name too long"),
                   failed("out/" + longPath, "File name too long")),
       .files = {"ok"},
       .status = 1},
      {.what = "links, other types and wide-open modes",
       .archive = modes.Build(),
       .files = {"fifo", "link", "setuid", "tool"},
       .contents = {{"link", "/etc/passwd"}},
       .modes = {{"link", 0640}, {"fifo", 0640}, {"tool", 0750}, {"setuid", 0750}}},
      {.what = "names that would drive a terminal",
       .archive = ZipBuilder().Add(osc).Add(notUtf8).Build(),
       .options = "extract --no-oem",
       .err = {"velmaret-cli: 25151 File fails CRC check: out/t\\x1b]0;owned\\x07.txt",
               "velmaret-cli: 25151 File fails CRC check: out/\\xff\\xc0\\xaf.txt"},
       .files = {"t\x1b]0;owned\x07.txt", "\xff\xc0\xaf.txt"},
       .status = 1},
      {.what = "a directory recorded 78 bytes short",
       .path = badBase,
       .files = {"gophercolor16x16.png", "test.txt"},
       .contents = {{"test.txt", "This is a test text file.\n"}}},
      {.what = "a directory whose local headers are partly gone",
       .path = invalidOffset,
       .err = {"velmaret-cli: " + invalidOffset +
               ": no central directory; entries found by scanning local headers"},
       .files = {"zip/", "zip/.DS_Store", "zip/Cargo.toml"},
       .status = 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::TempDir dir;
    ForceDirectories(dir / "out");
    ForceDirectories(dir / "elsewhere");
    test::WriteFile(dir / "elsewhere/victim", "untouched");
    if (row.plant) row.plant(dir.Path());
    std::string archive = row.path;
    if (!row.archive.empty()) test::WriteFile(dir / (archive = "a.zip"), row.archive);
    const auto before = Snapshot(dir.Path(), "out/");

    const auto start = std::chrono::steady_clock::now();
    std::optional<LittleRoom> room;  // kept until OUT has been looked at
    if (row.littleRoom) room.emplace(dir / "out");
    const test::CommandResult r = test::RunCommand(
        "cd " + test::ShellQuote(dir.Path()) + " && umask 027 && " +
        test::ShellQuote(test::CliPath()) + " " + (row.options.empty() ? "extract" : row.options) +
        " -d out " + test::ShellQuote(archive));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(seconds.count(), 20);

    EXPECT_EQ(r.exitCode, row.status);
    std::vector<std::string> err;
    for (size_t at = 0; at < r.err.size();) {
      const size_t end = r.err.find('\n', at);
      err.push_back(r.err.substr(at, end - at));
      at = end == std::string::npos ? r.err.size() : end + 1;
    }
    EXPECT_EQ(err, row.err);
    std::vector<std::string> files = test::ListFiles(dir / "out");
    std::erase(files, ".filler");  // the little room's own
    EXPECT_EQ(files, row.files);
    uint64_t written = 0;
    for (const std::string& file : files) {
      struct stat st {};
      if (lstat((dir / ("out/" + file)).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        written += static_cast<uint64_t>(st.st_size);
    }
    EXPECT_LT(written, kernel.size() + 4096);
    for (const auto& [file, content] : row.contents)
      EXPECT_EQ(test::ToString(ReadFile(dir / ("out/" + file))), content) << file;
    for (const auto& [file, mode] : row.modes) {
      struct stat st {};
      ASSERT_EQ(lstat((dir / ("out/" + file)).c_str(), &st), 0) << file;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
      EXPECT_EQ(st.st_mode & 07777, mode) << file;
    }
    // Nothing outside OUT changed: the victim the links lead to, the archive, the links' folder.
    EXPECT_EQ(Snapshot(dir.Path(), "out/"), before);
  }
}

TEST(HostileArchiveTest, DamagedDirectoriesTellWhatTheyLost) {
  {
    // The end record's directory size is 78 bytes short: the search lands on the second central
    // header, and the directory at the recorded offset holds both.
    Extraction x;
    EXPECT_EQ(x.RunOn(test::FixturePath("peers/go/test-badbase.zip")), 2);
    EXPECT_TRUE(x.reports.empty());
    EXPECT_EQ(test::ListFiles(x.Out()),
              (std::vector<std::string>{"gophercolor16x16.png", "test.txt"}));
    EXPECT_EQ(x.Content("test.txt"), "This is a test text file.\n");
    EXPECT_EQ(x.unZip.EntriesNotFound(), 0);
    EXPECT_FALSE(x.unZip.ReadByScan());
  }
  {
    // No central directory where the end record says: the local headers are scanned, with no
    // report of its own; the property tells it.
    Extraction x;
    EXPECT_EQ(x.RunOn(test::FixturePath("peers/zip2/invalid_offset.zip")), 4);
    EXPECT_TRUE(x.reports.empty());
    EXPECT_TRUE(x.unZip.ReadByScan());
    EXPECT_EQ(x.unZip.EntriesNotFound(), 0);
  }
  {
    // An end record counting 5 entries of a directory that holds 3, read at either place.
    Bytes zip = ZipBuilder()
                    .Prefix(Bytes(40, 'p'))
                    .OffsetsIncludePrefix(false)
                    .Add("a", "1")
                    .Add("b", "2")
                    .Add("c", "3")
                    .Build();
    zip[zip.size() - 22 + 8] = zip[zip.size() - 22 + 10] = 5;
    Extraction x;
    EXPECT_EQ(x.Run(zip), 3);
    EXPECT_TRUE(x.reports.empty());
    EXPECT_EQ(x.unZip.EntriesNotFound(), 2);
    EXPECT_FALSE(x.unZip.ReadByScan());
    // Both are cleared for the next run.
    EXPECT_EQ(x.Run(ZipBuilder().Add("a", "1").Build()), 1);
    EXPECT_EQ(x.unZip.EntriesNotFound(), 0);
  }
}

// Every archive among the shared fixtures, decoded where it is kept encoded: its path for the
// component (in place, or written below dir) and its name there.
std::vector<std::pair<std::string, std::string>> FixtureArchives(const test::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> archives;
  for (const std::string& rel : test::ListFiles(test::FixturePath(""))) {
    auto endsWith = [&](const std::string& tail) {
      return rel.size() >= tail.size() &&
             rel.compare(rel.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (rel.back() == '/' || endsWith(".md") || endsWith(".tsv") || endsWith(".txt") ||
        endsWith(".jad"))
      continue;
    std::string path = test::FixturePath(rel);
    for (const std::string& encoding : {std::string(".uu"), std::string(".base64")}) {
      if (!endsWith(encoding)) continue;
      std::string name = rel.substr(0, rel.size() - encoding.size());
      std::replace(name.begin(), name.end(), '/', '_');
      path = dir / name;
      test::WriteFile(path, test::ReadFixture(test::FixturePath(rel)));
    }
    archives.push_back({rel, path});
  }
  return archives;
}

// Decodes every entry to nowhere.
class NullOutput : public TEntryOutput {
 public:
  TStream32* OpenEntry(const std::string&, const std::string&) override { return &sink_; }
  bool CloseEntry(TStream32&) override { return true; }

 private:
  TNullStream32 sink_;
};

TEST(HostileArchiveTest, NoFixtureArchiveHasOverlappingEntries) {
  // The entries that are left out as before: their local headers are not where the directory
  // says.
  const std::map<std::string, int> missingHeaders = {{"peers/go/inline/TestIssue10957.zip", 3}};
  test::TempDir decoded;
  int archives = 0;
  for (const auto& [rel, path] : FixtureArchives(decoded)) {
    Extraction x;
    NullOutput output;
    x.unZip.SetEntryOutput(&output);
    x.RunOn(path);
    const auto codes = x.Codes();
    const auto it = missingHeaders.find(rel);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kBadLocalHeaderOffset),
              it == missingHeaders.end() ? 0 : it->second)
        << rel;
    ++archives;
  }
  EXPECT_GT(archives, 300);

  // Info-ZIP unzip takes its entries for overlapping ones, counting data descriptors that are
  // not there (flag bit 3 is set, the next header follows the data): all 73 come out.
  Extraction x;
  EXPECT_EQ(x.RunOn(test::FixturePath("realjars2/eclipseme-mobile-trail-explorer/SiemensAPI.jar")),
            73);
  EXPECT_TRUE(x.reports.empty());
  const auto files = test::ListFiles(x.Out());
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& f) { return f.back() != '/'; }),
            73);
}
}  // namespace
}  // namespace velmaret
