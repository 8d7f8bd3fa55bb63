// Hostile archives and hostile places: entries whose declared size lies, a disk that fills up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <map>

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
                  uint32_t uncompressed) {
  Bytes h;
  test::PutLe32(h, kLocalHeaderSig);
  test::PutLe16(h, 20);
  test::PutLe16(h, 0);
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

TEST(HostileArchiveTest, EntriesSharingBytesWithAListedOneAreLeftOut) {
  const Bytes kernel(1 << 20, 0);
  struct Case {
    std::string what;
    Bytes archive;
    std::vector<std::string> files;  // all that is written
    size_t refused;                  // entries reported with 25115
  } cases[] = {
      {"100 entries on one local header", StackedBomb(kernel), {"bomb0", "readme.txt"}, 99},
      {"entries reaching into one another",
       OverlappingBomb(kernel, 10),
       {"file0", "readme.txt"},
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Extraction x;
    EXPECT_EQ(x.Run(c.archive), 2);
    EXPECT_EQ(x.Codes(), std::vector<int32_t>(c.refused, kBadLocalHeaderOffset));
    EXPECT_EQ(test::ListFiles(x.Out()), c.files);
    for (const std::string& rel : test::ListFiles(x.dir.Path()))
      EXPECT_TRUE(rel == "a.zip" || rel.rfind("out/", 0) == 0) << rel;
    // The one entry extracted of the bomb decodes to the kernel (and the headers it quotes).
    EXPECT_EQ(x.Content(c.files[1]), "read me");
    const Bytes first = ReadFile(x.Out(c.files[0]));
    EXPECT_GE(first.size(), kernel.size());
    EXPECT_LT(first.size(), kernel.size() + 1000);
  }
  // The first refused entry is named by its stored name.
  Extraction x;
  x.Run(StackedBomb(Bytes(100, 'k')));
  ASSERT_FALSE(x.reports.empty());
  EXPECT_EQ(x.reports[0].fileName, "bomb1");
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
