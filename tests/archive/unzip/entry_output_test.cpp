#include "archive/streams/entry_output.h"

#include <gtest/gtest.h>

#include <map>

#include "archive/unzip/extraction_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::Extraction;
using test::TextEntry;
using test::ZipBuilder;
using test::ZipEntry;

// Keeps each entry's bytes in memory; can refuse to open or to close a named entry.
class MemoryOutput : public TEntryOutput {
 public:
  TStream32* OpenEntry(const std::string& path, const std::string& storedName) override {
    opened.push_back(storedName + " -> " + path);
    if (storedName == refuseOpen) return nullptr;
    current = storedName;
    return &streams[storedName];
  }
  bool CloseEntry(TStream32&) override {
    closed.push_back(current);
    return current != refuseClose;
  }
  std::string Bytes(const std::string& name) { return test::ToString(streams[name].Bytes()); }

  std::map<std::string, TMemoryStream32> streams;
  std::vector<std::string> opened, closed;
  std::string current, refuseOpen, refuseClose;
};

TEST(EntryOutputTest, EntriesGoToTheCallersStreamsWithTheFileRunsChecksAndNothingOnDisk) {
  Extraction x;
  MemoryOutput output;
  x.unZip.SetEntryOutput(&output);
  x.unZip.SetCreateStoredDirs(true);
  ZipEntry bad = TextEntry("bad.txt", "damaged", 8);
  bad.crc = 0x12345678;
  Bytes zip = ZipBuilder()
                  .Add(TextEntry("d/", ""))
                  .Add(TextEntry("d/stored.txt", "plain"))
                  .Add(TextEntry("deflated.txt", std::string(100000, 'z'), 8))
                  .Add(bad)
                  .Build();
  std::vector<std::pair<std::string, bool>> ends;
  x.unZip.OnEnd = [&](TZipCommon*, const std::string& f, bool pass) { ends.push_back({f, pass}); };

  // Counted as for files: the folder entry stored without its attribute, and the failed entry.
  EXPECT_EQ(x.Run(zip), 4);
  EXPECT_EQ(output.opened, (std::vector<std::string>{"d/stored.txt -> " + x.Out("d/stored.txt"),
                                                     "deflated.txt -> " + x.Out("deflated.txt"),
                                                     "bad.txt -> " + x.Out("bad.txt")}));
  EXPECT_EQ(output.closed, (std::vector<std::string>{"d/stored.txt", "deflated.txt", "bad.txt"}));
  EXPECT_EQ(output.Bytes("d/stored.txt"), "plain");
  EXPECT_EQ(output.Bytes("deflated.txt"), std::string(100000, 'z'));
  EXPECT_EQ(output.Bytes("bad.txt"), "damaged");
  EXPECT_EQ(ends, (std::vector<std::pair<std::string, bool>>{{x.Out("d/"), true},
                                                             {x.Out("d/stored.txt"), true},
                                                             {x.Out("deflated.txt"), true},
                                                             {x.Out("bad.txt"), false}}));
  EXPECT_FALSE(test::PathExists(x.Out()));
}

TEST(EntryOutputTest, ARefusedOpenOrCloseFailsTheEntryAsAFileWould) {
  Extraction x;
  MemoryOutput output;
  output.refuseOpen = "a";
  output.refuseClose = "b";
  x.unZip.SetEntryOutput(&output);
  std::vector<bool> passes;
  x.unZip.OnEnd = [&](TZipCommon*, const std::string&, bool pass) { passes.push_back(pass); };
  EXPECT_EQ(x.Run(ZipBuilder().Add("a", "1").Add("b", "2").Add("c", "3").Build()), 2);
  EXPECT_EQ(x.Codes(), (std::vector<int32_t>{25235, 25138}));
  EXPECT_EQ(x.reports[0].fileName, x.Out("a"));
  EXPECT_EQ(passes, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(output.Bytes("c"), "3");
}

TEST(EntryOutputTest, TheNullStreamDecodesToNowhere) {
  struct NullOutput : TEntryOutput {
    TStream32* OpenEntry(const std::string&, const std::string&) override { return &sink; }
    bool CloseEntry(TStream32&) override { return true; }
    TNullStream32 sink;
  } output;
  Extraction x;
  x.unZip.SetEntryOutput(&output);
  EXPECT_EQ(x.Run(ZipBuilder().Add(TextEntry("big", std::string(300000, 'q'), 8)).Build()), 1);
  EXPECT_TRUE(x.reports.empty());
  EXPECT_EQ(output.sink.Written(), 300000);
  EXPECT_FALSE(test::PathExists(x.Out()));
}

}  // namespace
}  // namespace velmaret
