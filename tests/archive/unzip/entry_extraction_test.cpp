/*
 * Extracts small archives built in memory and compares what lands in the target folder with the
 * events raised and the codes reported. An Extraction holds the temporary folder, the unzipper and
 * the collected reports; options and handlers are set on it first, then Run or RunOn extracts and
 * returns the number of entries counted. RunOn takes an archive already on disk, so a test can
 * change an option and extract again into the same folder. Reports keep the order in which they
 * were raised. A few tests drive the unzipper directly to choose the archive's path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "archive/unzip/extraction_support.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/ui_hooks.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::Extraction;
using test::TextEntry;
using test::ToBytes;
using test::ZipBuilder;
using test::ZipEntry;

TEST(EntryExtractionTest, JarRoadWritesStoredFoldersWithTheEntrysDateAndLeavesAttributes) {
  Extraction x;
  ZipEntry manifest = TextEntry("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n", 8);
  manifest.dosDateTime = test::DosDateTime(2007, 6, 5, 14, 30, 12);
  manifest.externalAttr = 0x21;  // the JAR rule replaces stored attributes
  test::WriteFile(x.dir / "placeholder", "");
  ASSERT_TRUE(ForceDirectories(x.Out("META-INF")));
  // The old file has 26 bytes and the entry 23, so writing over it without cutting it would leave
  // three old bytes at the end and fail the content check.
  test::WriteFile(x.Out("META-INF/MANIFEST.MF"), "old content that is longer");
  // The bare name in the file spec selects the entry stored under META-INF/, while a.class is left
  // out, hence the count of 1.
  EXPECT_EQ(x.Run(ZipBuilder().Add(TextEntry("a.class", "x")).Add(manifest).Build(),
                  {"MANIFEST.MF"}, "a.jar"),
            1);
  EXPECT_EQ(x.unZip.ArcType(), TArcType::atJar);
  EXPECT_TRUE(x.reports.empty());
  EXPECT_EQ(x.Content("META-INF/MANIFEST.MF"), "Manifest-Version: 1.0\r\n");
  EXPECT_EQ(test::MTimeOf(x.Out("META-INF/MANIFEST.MF")), test::DosToTime(manifest.dosDateTime));
  // 0x21 includes the DOS read-only bit, which costs a file from a plain zip its write bits; here
  // the owner's write bit must survive.
  EXPECT_EQ(test::ModeOf(x.Out("META-INF/MANIFEST.MF")) & 0200, 0200u);
  EXPECT_FALSE(test::PathExists(x.Out("a.class")));
}

TEST(EntryExtractionTest, ProgressGoesInBlocksOf32KiBOverTheWholeRun) {
  // 38 KiB stored, then 100 KiB deflated: the run's progress in the decoders' 32 KiB steps.
  Extraction x;
  std::string text;
  // The loop overshoots and the resize cuts the text to exactly 100 KiB, so the percentages below
  // can be worked out by hand.
  for (int i = 0; text.size() < 100 * 1024; ++i) text += "line " + std::to_string(i * 7919) + "\n";
  text.resize(100 * 1024);
  std::vector<std::pair<int, int>> seen;
  x.unZip.OnProgress = [&](TZipCommon*, uint8_t byFile, uint8_t byArchive) {
    seen.push_back({byFile, byArchive});
  };
  EXPECT_EQ(
      x.Run(
          ZipBuilder().Add("a.bin", std::string(38 * 1024, 'a'), 0).Add("b.txt", text, 8).Build()),
      2);
  EXPECT_TRUE(x.reports.empty());
  // Each pair is the percentage of the entry and of all 138 KiB of uncompressed data, rounded to
  // the nearest whole. After the first block that is 32/38 = 84 and 32/138 = 23; the end of a.bin
  // gives 38/138 = 27.5, shown as 28; the first block of b.txt gives 32/100 and (38 + 32)/138 =
  // 51.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{
                      {84, 23}, {100, 28}, {32, 51}, {64, 74}, {96, 97}, {100, 100}}));
}

TEST(EntryExtractionTest, ZipFilesKeepStoredAttributes) {
  Extraction x;
  ZipEntry readOnly = TextEntry("ro.txt", "r");
  readOnly.externalAttr = 0x21;
  ZipEntry unixMode = TextEntry("script.sh", "#!/bin/sh\n");
  // The upper 16 bits hold the Unix mode: 0104755 is a regular file with setuid and 0755, of which
  // 0755 alone reaches the disk.
  unixMode.externalAttr = (0104755u << 16) | 0x20;  // setuid is never applied
  EXPECT_EQ(x.Run(ZipBuilder().Add(readOnly).Add(unixMode).Build()), 2);
  EXPECT_EQ(test::ModeOf(x.Out("ro.txt")) & 0222, 0u);
  EXPECT_EQ(test::ModeOf(x.Out("script.sh")), 0755u);

  x.unZip.SetRestoreFileAttr(false);
  // The first run left ro.txt read-only. With its write bit back, a missing one after the second
  // run could only come from the stored attribute being applied again.
  chmod(x.Out("ro.txt").c_str(), 0644);
  EXPECT_EQ(x.RunOn(x.archivePath), 2);
  EXPECT_EQ(test::ModeOf(x.Out("ro.txt")) & 0200, 0200u);
}

TEST(EntryExtractionTest, FolderEntriesAreFoldersWhateverTheirAttributes) {
  // 0x10 is the DOS directory bit. The three values show that the slash at the end of the name
  // makes the entry a folder, with or without that bit.
  for (uint32_t attr : {0x00u, 0x10u, 0x20u}) {
    Extraction x;
    ZipEntry folder = TextEntry("d/e/", "");
    folder.externalAttr = attr;
    Bytes zip = ZipBuilder().Add(folder).Add(TextEntry("d/f.txt", "f")).Build();
    std::vector<bool> passes;
    x.unZip.OnEnd = [&](TZipCommon*, const std::string&, bool pass) { passes.push_back(pass); };
    x.Run(zip);
    EXPECT_TRUE(x.reports.empty()) << attr;
    // With stored folders not asked for, the folder entry still ends as passed although nothing is
    // made for it; d itself exists because d/f.txt needs it.
    EXPECT_EQ(passes, (std::vector<bool>{true, true})) << attr;
    EXPECT_FALSE(test::PathExists(x.Out("d/e"))) << attr;
    EXPECT_EQ(x.Content("d/f.txt"), "f");

    x.unZip.SetCreateStoredDirs(true);
    x.RunOn(x.archivePath);
    EXPECT_TRUE(DirectoryExists(x.Out("d/e"))) << attr;
  }
}

TEST(EntryExtractionTest, OmSkipWritesNothing) {
  Extraction x;
  x.unZip.SetOverwriteMode(TOverwriteMode::omSkip);
  // The target folder starts out empty, so omSkip passes over entries even when no file is in
  // their way, and does so without a report.
  EXPECT_EQ(x.Run(ZipBuilder().Add("a", "1").Add("b", "2").Build()), 0);
  EXPECT_FALSE(test::PathExists(x.Out("a")));
  EXPECT_TRUE(x.reports.empty());
}

TEST(EntryExtractionTest, ConfirmOverwritesWithoutHandlerSkipsExistingFiles) {
  Extraction x;
  ForceDirectories(x.Out());
  test::WriteFile(x.Out("a"), "mine");
  x.unZip.SetConfirmOverwrites(true);
  EXPECT_EQ(x.Run(ZipBuilder().Add("a", "new").Add("b", "2").Build()), 1);
  // With confirmation on and no OnFileExists handler the existing file stays, and the report
  // carries the missing event's name as its extended message. Entry b has nothing in its way, so
  // no question arises and it is the one counted.
  ASSERT_EQ(x.Codes(), std::vector<int32_t>{kEventNotAssigned});
  EXPECT_EQ(x.reports[0].extendedMsg, "OnFileExists");
  EXPECT_EQ(x.reports[0].fileName, x.Out("a"));
  EXPECT_EQ(x.Content("a"), "mine");
  EXPECT_EQ(x.Content("b"), "2");  // the next entry starts from omOverwrite again
}

TEST(EntryExtractionTest, OnFileExistsIsAskedAgainForANewNameThatExists) {
  Extraction x;
  ForceDirectories(x.Out());
  test::WriteFile(x.Out("a"), "mine");
  test::WriteFile(x.Out("a1"), "mine too");
  x.unZip.SetConfirmOverwrites(true);
  std::vector<std::string> asked;
  x.unZip.OnFileExists = [&](TZipCommon*, const std::string& file, std::string& newName,
                             TOverwriteMode& mode) {
    asked.push_back(file);
    // The first answer, a1, exists as well and brings a second question; the second, sub/a2, is
    // free, so the entry goes there and its folder is made on the way.
    newName = asked.size() == 1 ? x.Out("a1") : x.Out("sub/a2");
    mode = TOverwriteMode::omOverwrite;
  };
  EXPECT_EQ(x.Run(ZipBuilder().Add("a", "new").Build()), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{x.Out("a"), x.Out("a1")}));
  EXPECT_EQ(x.Content("a"), "mine");
  EXPECT_EQ(x.Content("a1"), "mine too");
  EXPECT_EQ(x.Content("sub/a2"), "new");
}

TEST(EntryExtractionTest, OnFileExistsCanSkipOrOverwriteInPlace) {
  for (TOverwriteMode answer : {TOverwriteMode::omSkip, TOverwriteMode::omOverwrite}) {
    Extraction x;
    ForceDirectories(x.Out());
    test::WriteFile(x.Out("a"), "mine");
    chmod(x.Out("a").c_str(), 0444);  // a read-only file in the way gets normal attributes
    x.unZip.SetConfirmOverwrites(true);
    x.unZip.OnFileExists = [&](TZipCommon*, const std::string&, std::string&,
                               TOverwriteMode& mode) { mode = answer; };
    bool skip = answer == TOverwriteMode::omSkip;
    EXPECT_EQ(x.Run(ZipBuilder().Add("a", "new").Build()), skip ? 0 : 1);
    EXPECT_EQ(x.Content("a"), skip ? "mine" : "new");
    // With a single entry in the archive, the handler's answer is still in place after the run.
    EXPECT_EQ(x.unZip.OverwriteMode(), answer);
    EXPECT_TRUE(x.reports.empty());
  }
}

// This refusal differs from a file that cannot be opened: it gives one kErrorWritingFile with no
// failed check after it, raises no OnEnd and is not counted, and the run goes on with b.
TEST(EntryExtractionTest, OnFileExistsNamingAReadOnlyFolderIsRefused) {
  Extraction x;
  ForceDirectories(x.Out("locked/"));
  test::WriteFile(x.Out("a"), "mine");
  chmod(x.Out("locked").c_str(), 0555);
  x.unZip.SetConfirmOverwrites(true);
  x.unZip.OnFileExists = [&](TZipCommon*, const std::string&, std::string& newName,
                             TOverwriteMode& mode) {
    newName = x.Out("locked");
    mode = TOverwriteMode::omOverwrite;
  };
  int ends = 0;
  x.unZip.OnEnd = [&](TZipCommon*, const std::string&, bool) { ++ends; };
  EXPECT_EQ(x.Run(ZipBuilder().Add("a", "new").Add("b", "2").Build()), 1);
  // Permissions come back before the ASSERT, which leaves the test at once on failure and would
  // otherwise leave the folder locked.
  chmod(x.Out("locked").c_str(), 0755);
  ASSERT_EQ(x.Codes(), std::vector<int32_t>{kErrorWritingFile});
  EXPECT_EQ(x.reports[0].fileName, x.Out("locked"));
  EXPECT_EQ(ends, 1);  // only b's
  EXPECT_EQ(x.Content("a"), "mine");
  EXPECT_EQ(x.Content("b"), "2");
}

TEST(EntryExtractionTest, OnBeginAndOnRenameFile) {
  Extraction x;
  Bytes zip = ZipBuilder().Add("a", "1").Add("b", "2").Add("c", "3").Build();
  std::vector<std::pair<std::string, int32_t>> begun;
  std::vector<std::string> ended;
  x.unZip.OnBegin = [&](TZipCommon*, const std::string& file, int32_t count, bool& extract) {
    begun.push_back({file, count});
    extract = ExtractFileName(file) != "b";
  };
  x.unZip.OnRenameFile = [&](TZipCommon*, const std::string& file, std::string& newName) {
    if (ExtractFileName(file) == "c") newName = x.Out("renamed/c.txt");
  };
  x.unZip.OnEnd = [&](TZipCommon*, const std::string& file, bool pass) {
    if (pass) ended.push_back(file);
  };
  EXPECT_EQ(x.Run(zip), 2);
  // OnBegin sees the name OnRenameFile chose, so the rename comes first. The count includes the
  // entry being asked about: a is 1, b would be 2, and since b is declined its place is given back
  // and c is 2 again.
  EXPECT_EQ(begun, (std::vector<std::pair<std::string, int32_t>>{
                       {x.Out("a"), 1}, {x.Out("b"), 2}, {x.Out("renamed/c.txt"), 2}}));
  EXPECT_EQ(ended, (std::vector<std::string>{x.Out("a"), x.Out("renamed/c.txt")}));
  EXPECT_FALSE(test::PathExists(x.Out("b")));
  EXPECT_EQ(x.Content("renamed/c.txt"), "3");
  // The declined entry does not hold the progress back: the run still ends at 100.
  EXPECT_EQ(x.unZip.LastByArchive(), 100);

  // Without OnBegin, OnRenameFile is not called.
  x.unZip.OnBegin = nullptr;
  ForceDirectories(x.Out());
  EXPECT_EQ(x.RunOn(x.archivePath), 3);
  EXPECT_EQ(x.Content("c"), "3");
}

TEST(EntryExtractionTest, AnExceptionFromOnBeginEndsThePassOneFromOnEndDoesNot) {
  Extraction x;
  Bytes zip = ZipBuilder().Add("a", "1").Add("b", "2").Add("c", "3").Build();
  // This handler throws for all three entries, yet the run counts and writes all of them.
  x.unZip.OnEnd = [](TZipCommon*, const std::string&, bool) { throw std::runtime_error("end"); };
  EXPECT_EQ(x.Run(zip), 3);
  EXPECT_EQ(x.Content("c"), "3");

  x.unZip.OnEnd = nullptr;
  x.unZip.OnBegin = [](TZipCommon*, const std::string& file, int32_t, bool&) {
    if (ExtractFileName(file) == "b") throw std::runtime_error("begin");
  };
  // The first run's files are removed so that the listing shows what the second run wrote.
  for (const char* f : {"a", "b", "c"}) DeleteFile(x.Out(f));
  // Entry a is finished before the handler throws on b, so the run returns 1 and c is not reached.
  // The exception stays inside the run and does not come out of the call.
  EXPECT_EQ(x.RunOn(x.archivePath), 1);
  EXPECT_EQ(test::ListFiles(x.Out()), std::vector<std::string>{"a"});
}

// An entry with an unknown method still counts, since its file was created. It gives a single
// report with no kCrcCheckFailed beside it, so the failed check shows only in what OnEnd is told.
TEST(EntryExtractionTest, UnsupportedMethodLeavesAnEmptyFileThatFailsItsCheck) {
  Extraction x;
  ZipEntry e = TextEntry("m12.bin", "data");
  e.method = 12;
  e.compressed = ToBytes("????");
  // Starts as true so that the test also fails if OnEnd is not called at all.
  bool passed = true;
  x.unZip.OnEnd = [&](TZipCommon*, const std::string&, bool pass) { passed = pass; };
  EXPECT_EQ(x.Run(ZipBuilder().Add(e).Build()), 1);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>{kUnsupportedMethod});
  EXPECT_EQ(x.reports[0].fileName, x.Out("m12.bin"));
  EXPECT_EQ(x.Content("m12.bin"), "");
  EXPECT_FALSE(passed);
}

TEST(EntryExtractionTest, CrcMismatchIsReportedAndTheFileStays) {
  Extraction x;
  ZipEntry e = TextEntry("bad.txt", "content");
  e.crc = 0x12345678;
  // A failed check does not undo the extraction: the entry is counted and its content is kept as
  // written.
  EXPECT_EQ(x.Run(ZipBuilder().Add(e).Build()), 1);
  EXPECT_EQ(x.Codes(), std::vector<int32_t>{kCrcCheckFailed});
  EXPECT_EQ(x.reports[0].fileName, x.Out("bad.txt"));
  EXPECT_EQ(x.Content("bad.txt"), "content");
}

TEST(EntryExtractionTest, DataDescriptorEntryIsCheckedWithTheDirectorysCrc) {
  for (uint16_t method : {0, 8}) {
    Extraction x;
    // The data is 70003 bytes long, more than two blocks of 32 KiB, so the checksum has to be
    // carried across blocks.
    ZipEntry e = TextEntry("dd.txt", std::string(70000, 'q') + "end", method);
    // Flag bit 3 says that the CRC and sizes follow the data in a descriptor, so the local header
    // cannot be relied on for the check.
    e.flags = 8;
    EXPECT_EQ(x.Run(ZipBuilder().Add(e).Build()), 1);
    EXPECT_TRUE(x.reports.empty()) << method;
    EXPECT_EQ(x.Content("dd.txt"), std::string(70000, 'q') + "end");
  }
}

TEST(EntryExtractionTest, DateAttributeChoosesTheFilesDate) {
  Extraction x;
  ZipEntry older = TextEntry("old", "o");
  // DOS times count seconds in steps of two, so even seconds such as 58 and 6 come back exactly.
  older.dosDateTime = test::DosDateTime(1999, 12, 31, 23, 59, 58);
  ZipEntry newer = TextEntry("new", "n");
  newer.dosDateTime = test::DosDateTime(2010, 1, 2, 3, 4, 6);
  Bytes zip = ZipBuilder().Add(older).Add(newer).Build();
  x.Run(zip);
  EXPECT_EQ(test::MTimeOf(x.Out("old")), test::DosToTime(older.dosDateTime));
  x.unZip.SetDateAttribute(TDateAttribute::daMaxFileDate);
  x.RunOn(x.archivePath);
  // With daMaxFileDate the newest date among the entries goes to all files, so old takes the 2010
  // date as well.
  EXPECT_EQ(test::MTimeOf(x.Out("old")), test::DosToTime(newer.dosDateTime));
  EXPECT_EQ(test::MTimeOf(x.Out("new")), test::DosToTime(newer.dosDateTime));
  x.unZip.SetDateAttribute(TDateAttribute::daSysDate);
  x.RunOn(x.archivePath);
  // The file got its time before this call to time(), so a small difference has to pass.
  EXPECT_LE(std::abs(test::MTimeOf(x.Out("old")) - time(nullptr)), 4);
}

TEST(EntryExtractionTest, WithoutStoredDirsSameNamesOverwriteInListOrder) {
  Extraction x;
  x.unZip.SetUseStoredDirs(false);
  // Both entries map to the same path. Each one counts, so the result is 2 for a single file, and
  // the later entry's content remains.
  EXPECT_EQ(x.Run(ZipBuilder().Add("a/x", "first").Add("b/x", "second").Build()), 2);
  EXPECT_EQ(test::ListFiles(x.Out()), std::vector<std::string>{"x"});
  EXPECT_EQ(x.Content("x"), "second");
}

TEST(EntryExtractionTest, EncipheredEntriesAreSkippedWithAFailedCheck) {
  Extraction x;
  ZipEntry secret = TextEntry("secret.txt", "xxxxxxxxxxxxyy");
  secret.flags = 1;
  std::vector<std::pair<std::string, bool>> ends;
  x.unZip.OnEnd = [&](TZipCommon*, const std::string& file, bool pass) {
    ends.push_back({file, pass});
  };
  EXPECT_EQ(x.Run(ZipBuilder().Add(secret).Add("plain", "p").Build()), 1);
  EXPECT_FALSE(test::PathExists(x.Out("secret.txt")));
  // The skipped entry has no output file and is named as stored in the archive; the extracted one
  // is named by its full path.
  EXPECT_EQ(ends, (std::vector<std::pair<std::string, bool>>{{"secret.txt", false},
                                                             {x.Out("plain"), true}}));
  EXPECT_EQ(x.Content("plain"), "p");
}

TEST(EntryExtractionTest, EncipheredEntriesGiveBackTheirCountAndSetTheEncryptionKind) {
  // Flag bit 0 alone; the strong-encryption flag; then the walk's kind from the last enciphered
  // entry's extra block (AES strength, or the strong-encryption algorithm identifier - 13).
  auto block = [](uint16_t id, std::initializer_list<uint16_t> words) {
    // An extra block is its identifier, its length in bytes and its data, with numbers in
    // little-endian order. The word 0x4541 therefore comes out as 'A', 'E', and 0x0802 as the byte
    // 2 followed by the byte 8.
    Bytes b;
    test::PutLe16(b, id);
    test::PutLe16(b, static_cast<uint16_t>(2 * words.size()));
    for (uint16_t w : words) test::PutLe16(b, w);
    return b;
  };
  struct Case {
    uint16_t flags;
    Bytes centralExtra;
    uint8_t kind;
  };
  // Without an extra block the kind follows from the flags: 4 for bit 0 alone, 5 when bit 6 is set
  // too, as in 0x41. In the last row the low byte of 0x660F is 15, and 15 - 13 = 2.
  const Case cases[] = {
      {1, {}, 4},
      {0x41, {}, 5},
      {1, block(0x9901, {2, 0x4541, 0x0802, 0}), 2},  // strength 2, then method 8
      {1, block(0x0017, {2, 0x660F, 192, 1}), 2},
  };
  for (const Case& c : cases) {
    Extraction x;
    ZipEntry secret = TextEntry("secret.txt", "xxxxxxxxxxxxyy");
    secret.flags = c.flags;
    secret.centralExtra = c.centralExtra;
    std::vector<int32_t> counts;
    x.unZip.OnBegin = [&](TZipCommon*, const std::string&, int32_t count, bool&) {
      counts.push_back(count);
    };
    EXPECT_EQ(x.Run(ZipBuilder().Add(secret).Add("plain", "p").Build()), 1) << c.flags;
    // OnBegin is asked about the enciphered entry too and sees 1; that place is given back, so the
    // plain entry sees 1 again instead of 2.
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 1})) << c.flags;
    EXPECT_EQ(x.Codes(), std::vector<int32_t>{kCrcCheckFailed});
    EXPECT_EQ(x.reports[0].fileName, "secret.txt");
    EXPECT_EQ(x.unZip.Dir().EncryptionKind, c.kind) << c.flags;
    EXPECT_EQ(x.unZip.LastByArchive(), 100);
  }
}

TEST(EntryExtractionTest, TheLocalHeadersNameNamesTheOutput) {
  // Selection sees the central header's name; the file is written under the local one.
  Extraction x;
  ZipEntry e = TextEntry("local.txt", "L");
  e.centralName = "central.txt";
  EXPECT_EQ(x.Run(ZipBuilder().Add(e).Add("other.txt", "o").Build(), {"central.txt"}), 1);
  EXPECT_EQ(test::ListFiles(x.Out()), std::vector<std::string>{"local.txt"});
  EXPECT_EQ(x.Content("local.txt"), "L");
}

TEST(EntryExtractionTest, OutputThatCannotBeCreatedIsReported) {
  Extraction x;
  ForceDirectories(x.Out("a.txt/"));  // a folder in the way
  std::vector<bool> passes;
  EXPECT_EQ(x.Run(ZipBuilder().Add("a.txt", "1").Add("b.txt", "2").Build()), 1);
  // A file that cannot be opened gives two reports in this order, the opening error and then the
  // failed check. The entry is not counted and the run goes on; the refusals tested below follow
  // the same pattern.
  EXPECT_EQ(x.Codes(), (std::vector<int32_t>{kErrorOpeningFile, kCrcCheckFailed}));
  EXPECT_EQ(x.reports[0].fileName, x.Out("a.txt"));
  EXPECT_EQ(x.Content("b.txt"), "2");
}

TEST(EntryExtractionTest, NamesTooLongForThePlatformAreRefusedNotCut) {
  Extraction x;
  // A part of 300 bytes is beyond the 255 that common file systems allow for one name, although
  // the whole path is short enough.
  const std::string longPart = "a/" + std::string(300, 'n') + "/c";
  auto parts = [](int count) {
    std::string d;
    for (int i = 0; i < count; ++i) d += "d/";
    return d + "leaf";
  };
  const std::string deep = parts(150);      // 304 bytes of short parts: written whole
  // This makes 2100 * 2 + 4 = 4204 bytes, against a PATH_MAX of 4096 on Linux.
  const std::string tooDeep = parts(2100);  // longer than PATH_MAX
  EXPECT_EQ(x.Run(ZipBuilder()
                      .Add(longPart, "long")
                      .Add(deep, "deep")
                      .Add(tooDeep, "too deep")
                      .Add("z", "z")
                      .Build()),
            2);
  EXPECT_EQ(x.Codes(), (std::vector<int32_t>{kErrorOpeningFile, kCrcCheckFailed, kErrorOpeningFile,
                                             kCrcCheckFailed}));
  EXPECT_EQ(x.reports[0].fileName, x.Out(longPart));
  EXPECT_EQ(x.Content(deep), "deep");
  EXPECT_EQ(x.Content("z"), "z");
  // Nothing was made for the refused names, not even their folders.
  EXPECT_FALSE(test::PathExists(x.Out("a")));
  EXPECT_FALSE(test::PathExists(x.Out(deep.substr(0, 302) + "d")));
  EXPECT_FALSE(test::PathExists(x.Out(std::string(255, 'n'))));
}

TEST(EntryExtractionTest, OutputIsNeverWrittenThroughALink) {
  Extraction x;
  test::TempDir elsewhere;
  ForceDirectories(x.Out());
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), x.Out("linkdir").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere / "target").c_str(), x.Out("linkfile").c_str()), 0);
  test::WriteFile(elsewhere / "target", "untouched");
  // The three entries meet a link in three places: as the parent folder, as the file itself, and
  // above a folder that would first have to be made.
  Bytes zip =
      ZipBuilder().Add("linkdir/x", "1").Add("linkfile", "2").Add("linkdir/new/y", "3").Build();
  EXPECT_EQ(x.Run(zip), 0);
  EXPECT_EQ(x.Codes(), (std::vector<int32_t>{kErrorOpeningFile, kCrcCheckFailed, kErrorOpeningFile,
                                             kCrcCheckFailed, kErrorOpeningFile, kCrcCheckFailed}));
  EXPECT_EQ(test::ListFiles(elsewhere.Path()), std::vector<std::string>{"target"});
  EXPECT_EQ(test::ToString(test::ReadFile(elsewhere / "target")), "untouched");
}

TEST(EntryExtractionTest, FolderEntriesAreRefusedAsFilesAre) {
  Extraction x;
  test::TempDir elsewhere;
  ForceDirectories(x.Out());
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), x.Out("linkdir").c_str()), 0);
  x.unZip.SetCreateStoredDirs(true);
  const std::string longFolder = std::string(300, 'f') + "/";
  ZipBuilder zip;
  for (const std::string& name : {std::string("linkdir/sub/"), longFolder, std::string("ok/")}) {
    ZipEntry folder = TextEntry(name, "");
    folder.externalAttr = faDirectory;
    zip.Add(folder);
  }
  // The result is 0 although ok/ is made below: folder entries add nothing to the count.
  EXPECT_EQ(x.Run(zip.Build()), 0);
  EXPECT_EQ(x.Codes(), (std::vector<int32_t>{kErrorOpeningFile, kCrcCheckFailed, kErrorOpeningFile,
                                             kCrcCheckFailed}));
  EXPECT_EQ(x.reports[0].fileName, x.Out("linkdir/sub/"));
  // Each refusal gives two reports, so the second refused folder starts at index 2. The slash at
  // the end stays part of the reported name.
  EXPECT_EQ(x.reports[2].fileName, x.Out(longFolder));
  EXPECT_TRUE(test::ListFiles(elsewhere.Path()).empty());
  EXPECT_TRUE(DirectoryExists(x.Out("ok")));
}

TEST(EntryExtractionTest, ALocalHeaderGoneSinceTheWalkIsReportedByTheEntrysName) {
  // Read through the directory and, without one, by the scan; b's name is marked as UTF-8.
  for (bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "directory" : "scan");
    Extraction x;
    const Bytes zip = ZipBuilder()
                          .Add("a.txt", "1")
                          .Add(TextEntry("dir/\xc3\xbc.txt", "2", 0, kUtf8NameFlag))
                          .Add("c.txt", "3")
                          .CentralDirectory(directory)
                          .Build();
    x.archivePath = x.dir / "a.zip";
    test::WriteFile(x.archivePath, zip);
    x.unZip.SetArchiveFile(x.archivePath);
    x.unZip.SetFileSpec({"*"});
    x.unZip.SetExtractDir(x.Out());
    // The archive as the run reads it; b's local header goes while a is extracted.
    TMemoryStream32 archive(zip);
    // The first entry takes a fixed local header of 30 bytes, 5 bytes for the name a.txt and 1
    // byte of stored data, so b's header starts at offset 36.
    const size_t bAt = 30 + 5 + 1;
    ASSERT_EQ(Le32(&zip[bAt]), kLocalHeaderSig);
    x.unZip.OnBegin = [&](TZipCommon*, const std::string& name, int32_t, bool&) {
      // By the time OnBegin comes for a.txt the walk has already listed b, so clearing the
      // signature here hits the later read of the local header and not the search for entries.
      if (name == x.Out("a.txt")) PutLe32(&archive.Bytes()[bAt], 0);
    };
    x.unZip.ProcessArchive(&archive);
    // The lost header gives one report with no failed check after it, under the stored name and
    // not an output path, and c is still extracted.
    EXPECT_EQ(x.Codes(), std::vector<int32_t>{kBadLocalHeaderOffset});
    EXPECT_EQ(x.reports[0].fileName, "dir/\xc3\xbc.txt");
    EXPECT_EQ(x.Content("c.txt"), "3");
  }
}

TEST(EntryExtractionTest, APlantedLinkIsNeverWrittenThrough) {
  // A hard link is replaced; a symbolic link is refused. Either way the file outside keeps its
  // content, date and mode, also when it is read-only and the overwrite is confirmed (which
  // gives a read-only file in the way its write permission back).
  struct Case {
    bool hard;
    bool readOnly;
    bool confirm;
  } cases[] = {{true, false, false},
               {true, false, true},
               {true, true, true},
               {false, true, true},
               {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hard ? "hard" : "symbolic") + (c.readOnly ? ", read-only" : "") +
                 (c.confirm ? ", confirmed" : ""));
    Extraction x;
    test::TempDir elsewhere;
    ForceDirectories(x.Out());
    const std::string victim = elsewhere / "victim";
    test::WriteFile(victim, "untouched");
    if (c.readOnly) chmod(victim.c_str(), 0444);
    // A hard link shares the victim's inode, so cutting, writing or changing the mode of x in
    // place would change the victim too. The new content therefore has to go into a file of its
    // own.
    ASSERT_EQ(c.hard ? link(victim.c_str(), x.Out("x").c_str())
                     : symlink(victim.c_str(), x.Out("x").c_str()),
              0);
    const time_t before = test::MTimeOf(victim);
    const mode_t mode = test::ModeOf(victim);
    x.unZip.SetConfirmOverwrites(c.confirm);
    // The handler changes neither the name nor the mode. The confirmed hard link cases still
    // expect a count of 1, so the mode it is offered must already mean overwriting.
    x.unZip.OnFileExists = [](TZipCommon*, const std::string&, std::string&, TOverwriteMode&) {};
    if (c.hard) {
      EXPECT_EQ(x.Run(ZipBuilder().Add("x", "new content").Build()), 1);
      EXPECT_TRUE(x.reports.empty());
      EXPECT_EQ(x.Content("x"), "new content");
    } else {
      EXPECT_EQ(x.Run(ZipBuilder().Add("x", "new content").Build()), 0);
      EXPECT_EQ(x.Codes(), (std::vector<int32_t>{kErrorOpeningFile, kCrcCheckFailed}));
      EXPECT_TRUE(IsSymbolicLink(x.Out("x")));
    }
    EXPECT_EQ(test::ToString(test::ReadFile(victim)), "untouched");
    EXPECT_EQ(test::MTimeOf(victim), before);
    EXPECT_EQ(test::ModeOf(victim), mode);
  }
}

TEST(EntryExtractionTest, EveryModeIsMaskedByTheUmaskAndOtherTypesBecomePlainFiles) {
  // A umask of 027 takes away group write and everything for others, so 0777 becomes 0750 and 0666
  // becomes 0640. For ro the read-only bit then removes the remaining write bit, which leaves
  // 0440.
  const mode_t saved = umask(027);
  Extraction x;
  struct Case {
    std::string name;
    uint32_t unixMode;
    uint32_t dosBits;
    mode_t want;
  } cases[] = {
      {"link", 0120777, 0, 0640},  // a symbolic link is written as a file holding its target
      {"fifo", 0010666, 0, 0640},  // so is any other type: 0666 less the umask
      {"tool", 0100777, 0, 0750},  // a regular file's own bits, less the umask
      {"ro", 0100666, faReadOnly, 0440},
  };
  ZipBuilder zip;
  for (const Case& c : cases) {
    ZipEntry e = TextEntry(c.name, "target/of/" + c.name);
    e.externalAttr = (c.unixMode << 16) | c.dosBits;
    zip.Add(e);
  }
  EXPECT_EQ(x.Run(zip.Build()), 4);
  // The umask belongs to the whole process, so it is put back before an ASSERT can leave the test
  // early.
  umask(saved);
  EXPECT_TRUE(x.reports.empty());
  for (const Case& c : cases) {
    // lstat does not follow links, so an entry written as a symbolic link would show up here
    // instead of passing as its target.
    struct stat st {};
    ASSERT_EQ(lstat(x.Out(c.name).c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 07777, c.want) << c.name;
    EXPECT_EQ(x.Content(c.name), "target/of/" + c.name);
  }
}

TEST(EntryExtractionTest, FullDiskShowsDiskFullAndDropsTheCount) {
  // /dev/full answers every write with ENOSPC.
  for (uint16_t method : {0, 8}) {
    Extraction x;
    std::vector<std::string> boxes;
    x.unZip.SetExtractDir("/dev");
    x.unZip.SetArchiveFile("");
    test::WriteFile(x.dir / "a.zip",
                    ZipBuilder().Add("ok", "", 0).Add("full", "some data", method).Build());
    x.unZip.SetArchiveFile(x.dir / "a.zip");
    x.unZip.SetExtractDir("/dev");
    // The entry full maps to /dev/full. Selecting it alone keeps the entry ok from being written
    // into /dev.
    x.unZip.SetFileSpec({"full"});
    {
      TUiHooksScope hooks({.processMessages = nullptr,
                           .showMessage = [&](const std::string& text) { boxes.push_back(text); }});
      // The output file was opened, but unlike a checksum mismatch a failed write takes the entry
      // out of the count.
      EXPECT_EQ(x.unZip.Extract(), 0) << method;
    }
    ASSERT_FALSE(x.reports.empty());
    EXPECT_EQ(x.reports[0].code, kDiskFull);
    // The first and the last report are the ones looked at, so further reports between them are
    // accepted.
    EXPECT_EQ(x.reports.back().code, kCrcCheckFailed);
    // Stored entries show the message; deflated ones only report it.
    EXPECT_EQ(boxes,
              method == 0 ? std::vector<std::string>{"Disk full"} : std::vector<std::string>{})
        << method;
  }
}

}  // namespace
}  // namespace velmaret

namespace velmaret::test {
namespace {

TEST(EntryExtractionTest, AnEntryNeverReplacesTheArchiveBeingRead) {
  Extraction x;
  std::string big(300000, 'b');
  // big.bin follows the refused entry and is read from the archive after it, so its intact content
  // shows that the archive was still readable at that point.
  Bytes archive = ZipBuilder().Add("a.zip", "small", 0).Add("big.bin", big, 8).Build();
  x.archivePath = x.dir / "a.zip";
  WriteFile(x.archivePath, archive);
  // The archive sits in the target folder under the first entry's name.
  x.unZip.SetArchiveFile(x.archivePath);
  x.unZip.SetFileSpec({"*"});
  // The target is the folder that holds the archive, so the entry a.zip would land exactly on the
  // file being read.
  x.unZip.SetExtractDir(x.dir.Path());
  EXPECT_EQ(x.unZip.Extract(), 1);
  EXPECT_EQ(ReadFile(x.archivePath), archive);
  EXPECT_EQ(x.Codes(), (std::vector<int32_t>{kErrorOpeningFile, kCrcCheckFailed}));
  EXPECT_EQ(ToString(ReadFile(x.dir / "big.bin")), big);
}

}  // namespace
}  // namespace velmaret::test
