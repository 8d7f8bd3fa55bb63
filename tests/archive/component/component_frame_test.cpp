/*
 * Drives archive components through whole Extract runs and checks what a caller can observe: the
 * returned count, the order of events, the reports given to OnError and the state left behind. One
 * fixture uses a real TUnJar and collects its error reports; the other replaces ProcessArchive
 * with a script, so that a test can throw, change counters or look at the stream from inside a
 * run. Archives are built in temporary directories and must exist before SetArchiveFile, because
 * assigning a missing path leaves the name empty. The last tests check percentages, the elapsed
 * clock and error texts without an archive.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::TempDir;

struct Report {
  std::string fileName, extendedMsg, volumeId;
  int32_t code;
};

class ComponentFrameTest : public ::testing::Test {
 protected:
  ComponentFrameTest() : unJar(nullptr) {
    // A test that installs its own OnError replaces this one, and reports then stays empty unless
    // the new handler fills it.
    unJar.OnError = [this](TZipCommon*, const std::string& f, const std::string& e,
                           const std::string& v, int32_t c) {
      reports.push_back({f, e, v, c});
    };
  }
  TUnJar unJar;
  std::vector<Report> reports;
};

TEST_F(ComponentFrameTest, StartsWithThePublishedInitialValues) {
  // A second component is needed here, because the fixture has already set OnError on unJar.
  TUnJar fresh(nullptr);
  EXPECT_EQ(fresh.ArchiveFile(), "");
  EXPECT_EQ(fresh.ArcType(), TArcType::atNA);
  EXPECT_TRUE(fresh.FileSpec().empty());
  EXPECT_TRUE(fresh.ExcludeSpec().empty());
  EXPECT_TRUE(fresh.Passwords().empty());
  EXPECT_TRUE(fresh.RecurseDirs());
  EXPECT_EQ(fresh.ExtractDir(), "");
  EXPECT_TRUE(fresh.UseStoredDirs());
  EXPECT_FALSE(fresh.CreateStoredDirs());
  EXPECT_EQ(fresh.OverwriteMode(), TOverwriteMode::omOverwrite);
  EXPECT_FALSE(fresh.ConfirmOverwrites());
  EXPECT_EQ(fresh.DateAttribute(), TDateAttribute::daFileDate);
  EXPECT_TRUE(fresh.RestoreFileAttr());
  EXPECT_TRUE(fresh.TranslateOemChar());
  EXPECT_EQ(fresh.PasswordAttempts(), 3);
  EXPECT_EQ(fresh.CpuType(), TCpuType::cptAuto);
  EXPECT_EQ(fresh.ZipCmntBufSize(), 0);
  EXPECT_FALSE(fresh.Cancel());
  EXPECT_FALSE(fresh.OnError || fresh.OnProgress || fresh.OnBegin || fresh.OnEnd);
}

TEST_F(ComponentFrameTest, ExtractWithoutArchiveNameReportsFileNotFound) {
  // The failure arrives as one report and a count of zero, not as an exception.
  EXPECT_EQ(unJar.Extract(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, kFileNotFound);
  EXPECT_EQ(reports[0].fileName, "");
  EXPECT_EQ(reports[0].extendedMsg, "");
}

TEST_F(ComponentFrameTest, ArchiveDeletedAfterAssignmentReportsErrorOpeningFile) {
  TempDir dir;
  std::string path = dir / "gone.jar";
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", "hello").Build());
  unJar.SetArchiveFile(path);
  ASSERT_EQ(unJar.ArchiveFile(), path);
  // The assignment has already accepted the name, so the failure can only come from opening the
  // file in Extract.
  std::remove(path.c_str());
  bool activated = false;
  unJar.OnActivate = [&](TZipCommon*) { activated = true; };
  EXPECT_EQ(unJar.Extract(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, kErrorOpeningFile);
  EXPECT_EQ(reports[0].volumeId, path);
  // Opening comes before activation, so a run that cannot open its archive raises no OnActivate.
  EXPECT_FALSE(activated);
}

// Extract takes over what detection read only from the same file unchanged: one rewritten in
// place with its size and its modification time kept is read again.
TEST_F(ComponentFrameTest, ArchiveRewrittenAfterAssignmentIsReadAgain) {
  TempDir dir;
  const std::string path = dir / "a.jar";
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", "one").Build());
  // Taken before the assignment, so the times put back later are those the file had when detection
  // read it.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  unJar.SetArchiveFile(path);
  unJar.SetFileSpec({"*"});
  unJar.SetExtractDir(dir / "out");
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", "two").Build());
  // This restores the access and modification times only. The change time of the file cannot be
  // set this way and still moves on with the rewrite.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_EQ(unJar.Extract(), 1);
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out/a.txt")), "two");
  EXPECT_TRUE(reports.empty());
  // Unchanged since that run, it is taken over again.
  EXPECT_EQ(unJar.Extract(), 1);
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out/a.txt")), "two");
}

TEST_F(ComponentFrameTest, AssigningAMissingPathEmptiesArchiveFile) {
  unJar.SetArchiveFile("/no/such/file.jar");
  EXPECT_EQ(unJar.ArchiveFile(), "");
  EXPECT_EQ(unJar.ArcType(), TArcType::atNA);
}

TEST_F(ComponentFrameTest, RunRaisesEventsAndRestoresState) {
  TempDir dir;
  std::string path = dir / "a.jar";
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", "hello").Build());
  unJar.SetArchiveFile(path);
  // Any value other than cptAuto will do: the check after the run shows that the run puts the
  // initial value back.
  unJar.SetCpuType(TCpuType::cpt80486);
  std::vector<std::string> events;
  unJar.OnActivate = [&](TZipCommon*) { events.push_back("activate"); };
  unJar.OnDeactivate = [&](TZipCommon*) { events.push_back("deactivate"); };
  unJar.OnElapsedTime = [&](TZipCommon*, float seconds) {
    EXPECT_GE(seconds, 0.0f);
    events.push_back("elapsed");
  };
  unJar.Extract();
  EXPECT_EQ(events, (std::vector<std::string>{"activate", "elapsed", "deactivate"}));
  EXPECT_EQ(unJar.CpuType(), TCpuType::cptAuto);
  EXPECT_EQ(unJar.ArchiveFile(), path);
  EXPECT_EQ(unJar.VolumeCounter(), -1);
}

TEST_F(ComponentFrameTest, ExceptionFromOnActivateEndsTheRunWithoutDeactivate) {
  TempDir dir;
  std::string path = dir / "a.jar";
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", "hello").Build());
  unJar.SetArchiveFile(path);
  bool deactivated = false;
  // Extract absorbs this exception and returns 0. OnDeactivate pairs only with an OnActivate that
  // returned normally, so it is not raised.
  unJar.OnActivate = [](TZipCommon*) { throw std::runtime_error("boom"); };
  unJar.OnDeactivate = [&](TZipCommon*) { deactivated = true; };
  EXPECT_EQ(unJar.Extract(), 0);
  EXPECT_FALSE(deactivated);
}

// With no archive name the error is reported while opening, where an exception from the handler
// passes through to the caller. An OnError that throws during ProcessArchive is absorbed instead,
// as the run tests below show.
TEST_F(ComponentFrameTest, OnErrorThrowingDuringOpeningLeavesExtract) {
  unJar.OnError = [](TZipCommon*, const std::string&, const std::string&, const std::string&,
                     int32_t) { throw std::runtime_error("from handler"); };
  EXPECT_THROW(unJar.Extract(), std::runtime_error);
}

TEST_F(ComponentFrameTest, CancelMakesRaiseErrorReportOnlyWithUserCanceled) {
  // While Cancel is clear, RaiseError calls the handler first and then throws.
  EXPECT_THROW(unJar.RaiseError("f", "", "v", kBadBlock), E_RAISE);
  ASSERT_EQ(reports.back().code, kBadBlock);

  // A handler that sets Cancel: the current raise returns, and the cancel report goes to the
  // handler as well.
  unJar.OnError = [this](TZipCommon* sender, const std::string& f, const std::string& e,
                         const std::string& v, int32_t c) {
    reports.push_back({f, e, v, c});
    // SetCancel reports kUserCanceled through this same handler, so the check keeps the nested
    // call from cancelling again. The outer call records kBadBlock before the nested one records
    // kUserCanceled, which gives the two reports in the order expected below.
    if (!sender->Cancel()) sender->SetCancel(true);
  };
  reports.clear();
  EXPECT_NO_THROW(unJar.RaiseError("f", "", "v", kBadBlock));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].code, kBadBlock);
  EXPECT_EQ(reports[1].code, kUserCanceled);
  // Once Cancel is set the code passed in no longer matters: kCrcCheckFailed reaches the handler
  // as kUserCanceled.
  unJar.ReportError("g", "", "v", kCrcCheckFailed);
  EXPECT_EQ(reports.back().code, kUserCanceled);
}

// A component whose ProcessArchive runs a script, to drive the run from inside.
class ScriptedComponent : public TCustomDClass {
 public:
  ScriptedComponent() : TCustomDClass(nullptr) {}
  std::function<void(ScriptedComponent&, TStream32*)> script;
  // This and the next methods open protected state of the base class, so that a script can change
  // or check it in the middle of a run.
  void SetCount(int32_t count) { extractedCount_ = count; }
  void SetArchiveFileDirectly(const std::string& name) { archiveFile_ = name; }
  const std::string& VolumeName() const { return currentVolumeName_; }
  TZipDirectoryState& Dir() { return dir_; }
  TStream32* streamSeen = nullptr;
  int processed = 0;

 protected:
  void ProcessArchive(TStream32* stream) override {
    // Counted even when the stream is null, which happens for archive kinds that are recognised
    // but not read.
    ++processed;
    streamSeen = stream;
    if (script) script(*this, stream);
  }
};

class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    // The archive has to be on disk before it is assigned, or the name would stay empty.
    test::WriteFile(path, test::ZipBuilder().Add("a.txt", "hello").Build());
    unit.SetArchiveFile(path);
  }
  // Must stay before path: members are initialised in declaration order, and path is built from
  // dir.
  TempDir dir;
  std::string path = dir / "a.zip";
  ScriptedComponent unit;
};

// Whatever fails inside the run, the closing events still come in order, the count reached is
// returned and ArchiveFile gets its value back.
TEST_F(RunTest, FailuresInsideTheRunAreAbsorbed) {
  enum Thrower { kProcess, kProcessOther, kOnError, kOnElapsedTime, kOnDeactivate };
  struct Case {
    const char* name;
    Thrower thrower;
    // A handler records its event before it throws, so its own name is in the list. An exception
    // thrown by ProcessArchive adds no "error", because the handler is called only when something
    // is reported.
    std::vector<std::string> events;
  } cases[] = {
      {"E_RAISE from ProcessArchive", kProcess, {"activate", "elapsed", "deactivate"}},
      {"other exception from ProcessArchive", kProcessOther, {"activate", "elapsed", "deactivate"}},
      {"OnError handler", kOnError, {"activate", "error", "elapsed", "deactivate"}},
      {"OnElapsedTime handler", kOnElapsedTime, {"activate", "elapsed", "deactivate"}},
      {"OnDeactivate handler", kOnDeactivate, {"activate", "elapsed", "deactivate"}},
  };
  // The cases share one unit, so each run also has to recover from the failure of the run before
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    unit.OnActivate = [&](TZipCommon*) { events.push_back("activate"); };
    unit.OnElapsedTime = [&](TZipCommon*, float) {
      events.push_back("elapsed");
      if (c.thrower == kOnElapsedTime) throw std::runtime_error("elapsed");
    };
    unit.OnDeactivate = [&](TZipCommon*) {
      events.push_back("deactivate");
      if (c.thrower == kOnDeactivate) throw std::runtime_error("deactivate");
    };
    unit.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&,
                       int32_t) {
      events.push_back("error");
      throw std::runtime_error("error");
    };
    unit.script = [&](ScriptedComponent& self, TStream32*) {
      // Both changes come before any throw: the 3 must still be returned, and the changed archive
      // name must be undone when the run ends.
      self.SetCount(3);
      self.SetArchiveFileDirectly(dir / "next-volume.zip");
      if (c.thrower == kProcess) throw E_RAISE(kBadBlock, ErrorMessage(kBadBlock));
      if (c.thrower == kProcessOther) throw std::bad_alloc();
      if (c.thrower == kOnError) self.ReportError("", "", "", kBadBlock);
    };
    EXPECT_EQ(unit.Extract(), 3);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(unit.ArchiveFile(), path);
  }
}

TEST_F(RunTest, RunStartsFromAFreshRunState) {
  unit.script = [](ScriptedComponent& self, TStream32*) {
    // Leaves a mark in each value that the second run must reset; a leftover 5, 9, 4 or 77 would
    // fail the checks in the second script.
    self.SetCount(5);
    self.Counters().TotalUncompressed = 9;
    self.Counters().RunRemaining = 4;
    self.Dir().MaxDateTime = 77;
    self.SetCancel(true);
  };
  unit.Extract();
  ASSERT_TRUE(unit.Cancel());  // stays set until the next run clears it

  std::vector<std::string> reports;
  // Set only after the first run, since the SetCancel(true) in it would be reported here too.
  unit.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&,
                     int32_t code) { reports.push_back(std::to_string(code)); };
  unit.script = [&](ScriptedComponent& self, TStream32* stream) {
    EXPECT_FALSE(self.Cancel());
    EXPECT_EQ(self.ExtractedCount(), 0);
    EXPECT_EQ(self.Counters().TotalUncompressed, 0);
    EXPECT_EQ(self.Counters().RunRemaining, 0);
    EXPECT_EQ(self.Dir().MaxDateTime, 0);
    EXPECT_EQ(self.VolumeCounter(), -1);
    EXPECT_EQ(self.CurrentFile(), "");
    EXPECT_EQ(self.VolumeName(), path);
    // Returns from the script on null, so the next line cannot dereference it.
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Position(), 0);
  };
  EXPECT_EQ(unit.Extract(), 0);
  EXPECT_TRUE(reports.empty());  // clearing Cancel reports nothing
}

TEST_F(RunTest, OpeningTakesTheArchiveSizeAndSkipsTheKindsNotRead) {
  // Replaces the archive after the fixture assigned it, so the size checked is that of the file
  // the run opens, not of the one seen at assignment.
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", std::string(5000, 'x')).Build());
  unit.Extract();
  EXPECT_EQ(unit.ArchiveSize(), static_cast<int64_t>(test::ReadFile(path).size()));
  EXPECT_NE(unit.streamSeen, nullptr);

  // A RAR archive is recognised but not read: no stream, so not even a missing file is reported.
  std::string rar = dir / "a.rar";
  test::Bytes bytes(64, 0);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>("Rar!"[i]);
  test::WriteFile(rar, bytes);
  unit.SetArchiveFile(rar);
  ASSERT_EQ(unit.ArcType(), TArcType::atRar);
  // Removed only after the assignment, which would otherwise have emptied the name.
  std::remove(rar.c_str());
  int reported = 0;
  unit.OnError = [&](TZipCommon*, const std::string&, const std::string&, const std::string&,
                     int32_t) { ++reported; };
  unit.processed = 0;
  EXPECT_EQ(unit.Extract(), 0);
  // ProcessArchive is still called, with a null stream, so an override has to allow for one.
  EXPECT_EQ(unit.processed, 1);
  EXPECT_EQ(unit.streamSeen, nullptr);
  EXPECT_EQ(reported, 0);
}

// The time spent in OnError handlers, nested ones included, is left out of the elapsed time.
TEST_F(RunTest, ElapsedTimeLeavesOutErrorHandlers) {
  using std::chrono::milliseconds;
  // Starts below the lower limit, so the test fails if the event never comes.
  float elapsed = -1;
  unit.OnElapsedTime = [&](TZipCommon*, float seconds) { elapsed = seconds; };
  unit.OnError = [](TZipCommon* sender, const std::string&, const std::string&, const std::string&,
                    int32_t) {
    // The handler runs twice, the second time inside the first, and sleeps 600 ms in all, while
    // the script sleeps 200 ms. Counting even one handler sleep would give at least 0.5 s, above
    // the limit of 0.45.
    std::this_thread::sleep_for(milliseconds(300));
    if (!sender->Cancel()) sender->SetCancel(true);  // a second report inside the first
  };
  unit.script = [](ScriptedComponent& self, TStream32*) {
    std::this_thread::sleep_for(milliseconds(100));
    // If this threw, the second sleep would be skipped and the elapsed time would be near 0.1 s,
    // below the lower limit.
    self.RaiseError("", "", "", kBadBlock);  // cancelled by the handler: returns
    std::this_thread::sleep_for(milliseconds(100));
  };
  unit.Extract();
  EXPECT_GE(elapsed, 0.19f);
  EXPECT_LT(elapsed, 0.45f);
}

TEST_F(ComponentFrameTest, ExtractDirIsKeptWithATrailingSlash) {
  unJar.SetExtractDir("/tmp/out");
  EXPECT_EQ(unJar.ExtractDir(), "/tmp/out/");
  unJar.SetExtractDir("/tmp/out/");
  EXPECT_EQ(unJar.ExtractDir(), "/tmp/out/");
  unJar.SetExtractDir("");
  EXPECT_EQ(unJar.ExtractDir(), "");

  TempDir dir;
  std::string path = dir / "b.jar";
  test::WriteFile(path, test::ZipBuilder().Add("a.txt", "x").Build());
  unJar.SetArchiveFile(path);
  // With an archive assigned, an empty directory stands for the one that holds the archive;
  // without one, as above, it stays empty.
  unJar.SetExtractDir("");
  EXPECT_EQ(unJar.ExtractDir(), dir.Path() + "/");
}

TEST_F(ComponentFrameTest, ZipCommentBufferSizeIsClamped) {
  // Sizes are moved to the nearer end of 2000 to 32767, so 100 becomes 2000 and 40000 becomes
  // 32767. The initial 0 lies outside this range.
  unJar.SetZipCmntBufSize(100);
  EXPECT_EQ(unJar.ZipCmntBufSize(), 2000);
  unJar.SetZipCmntBufSize(40000);
  EXPECT_EQ(unJar.ZipCmntBufSize(), 32767);
  unJar.SetZipCmntBufSize(5000);
  EXPECT_EQ(unJar.ZipCmntBufSize(), 5000);
}

TEST(PercentTest, RoundsHalfToEvenAndClamps) {
  // A whole of zero or less gives 0. Exact halves go to the even neighbour: 1/8 is 12.5 and gives
  // 12, 3/200 is 1.5 and gives 2, 3/40 is 7.5 and gives 8. With INT64_MAX, multiplying the part by
  // 100 in 64 bits would overflow.
  struct Case {
    int64_t part, whole;
    int expected;
  } cases[] = {{0, 0, 0},     {5, 0, 0},     {5, -1, 0},  {1, 8, 12},
               {1, 200, 0},   {3, 200, 2},   {1, 40, 2},  {3, 40, 8},
               {10, 10, 100}, {20, 10, 100}, {-5, 10, 0}, {INT64_MAX, INT64_MAX, 100},
               {1, 3, 33},    {2, 3, 67}};
  for (const Case& c : cases)
    EXPECT_EQ(Percent(c.part, c.whole), c.expected) << c.part << "/" << c.whole;
}

TEST(ElapsedClockTest, PausedTimeIsNotCounted) {
  TElapsedClock clock;
  clock.Pause();  // not running: nothing happens
  clock.Start();
  EXPECT_TRUE(clock.Running());
  // Pauses do not nest: the second Pause and the second Resume must change nothing.
  clock.Pause();
  clock.Pause();
  clock.Resume();
  clock.Resume();
  clock.Stop();
  EXPECT_FALSE(clock.Running());
  EXPECT_GE(clock.Elapsed(), 0.0f);
  // Nothing sleeps here, so the time is close to zero; a full second leaves room for a slow
  // machine.
  EXPECT_LT(clock.Elapsed(), 1.0f);
}

TEST(ErrorMessagesTest, EveryCodeHasItsText) {
  EXPECT_EQ(ErrorMessage(kBadLocalHeaderOffset), "Bad offset to local header");
  EXPECT_EQ(ErrorMessage(kDiskFull), "Disk full");
  EXPECT_EQ(ErrorMessage(kUnsupportedMethod), "Unsupported compression method");
  EXPECT_EQ(ErrorMessage(kInvalidPassword), "Invalid password");
  // A number without a text gives an empty string, not an exception.
  EXPECT_EQ(ErrorMessage(1), "");
}

}  // namespace
}  // namespace velmaret
