#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>
#include <utility>
#include <vector>

#include "archive/streams/stream32.h"
#include "platform/file_system.h"
#include "platform/ui_hooks.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::TempDir;

TEST(FileStreamTest, MissingFileGivesHandleMinusOneWithoutRaising) {
  TFileStream32 stream("/no/such/file", fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(stream.Handle(), -1);
  EXPECT_EQ(stream.OpenError(), ENOENT);
  char c;
  EXPECT_EQ(stream.Read(&c, 1), 0);
}

TEST(FileStreamTest, InvalidModesFail) {
  TempDir dir;
  test::WriteFile(dir / "f", "abc");
  EXPECT_EQ(TFileStream32(dir / "f", 0x03).Handle(), -1);  // access 3
  EXPECT_EQ(TFileStream32(dir / "f", 0x50).Handle(), -1);  // sharing 5
  // Opening with write access never creates.
  EXPECT_EQ(TFileStream32(dir / "new", fmOpenWrite).Handle(), -1);
  EXPECT_FALSE(test::PathExists(dir / "new"));
  EXPECT_GE(TFileStream32(dir / "f", fmOpenReadWrite | fmShareExclusive).Handle(), 0);
  EXPECT_GE(TFileStream32(dir / "f", 0x40).Handle(), 0);
  EXPECT_GE(TFileStream32(dir / "f", 0x20).Handle(), 0);
}

TEST(FileStreamTest, CreateReplacesAndTruncates) {
  TempDir dir;
  test::WriteFile(dir / "f", "a long old content");
  {
    TFileStream32 out(dir / "f", fmCreate);
    ASSERT_GE(out.Handle(), 0);
    EXPECT_EQ(out.Write("new", 3), 3);
  }
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "f")), "new");
}

TEST(FileStreamTest, PositionsBeyondFourGiBAreExact) {
  TempDir dir;
  std::string path = dir / "sparse";
  int fd = ::open(path.c_str(), O_CREAT | O_RDWR, 0644);
  ASSERT_GE(fd, 0);
  const int64_t far = (int64_t{5} << 30) + 7;  // 5 GiB + 7
  ASSERT_EQ(::pwrite(fd, "XY", 2, far), 2);
  ::close(fd);

  TFileStream32 stream(path, fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(stream.Size(), far + 2);
  EXPECT_EQ(stream.Seek(far, soFromBeginning), far);
  EXPECT_EQ(stream.Position(), far);
  char buf[4] = {};
  EXPECT_EQ(stream.Read(buf, 4), 2);
  EXPECT_EQ(std::string(buf, 2), "XY");
  EXPECT_EQ(stream.Seek(-2, soFromEnd), far);
  EXPECT_EQ(stream.Seek(-1, soFromBeginning), -1);
  EXPECT_EQ(stream.Position(), far);
}

TEST(FileStreamTest, ReadAheadServesSmallReadsAndSeeks) {
  TempDir dir;
  test::Bytes data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  test::WriteFile(dir / "f", data);
  TFileStream32 stream(dir / "f", fmOpenRead | fmShareDenyWrite);
  uint8_t buf[100];
  for (int64_t pos : {0, 46, 65530, 65536, 131000, 199950, 10}) {
    stream.SetPosition(pos);
    int64_t n = stream.Read(buf, sizeof buf);
    ASSERT_EQ(n, std::min<int64_t>(100, 200000 - pos)) << pos;
    for (int64_t i = 0; i < n; ++i) ASSERT_EQ(buf[i], data[pos + i]) << pos;
    EXPECT_EQ(stream.Position(), pos + n);
  }
  test::Bytes big(100000);
  stream.SetPosition(5);
  EXPECT_EQ(stream.Read(big.data(), 100000), 100000);
  EXPECT_EQ(big[99999], data[100004]);
}

// What each read takes from the file, seen in the blocks the stream kept: a small file whole, a
// larger one's first 32 KiB on their own, and an announced span alone.
TEST(FileStreamTest, ReadsTakeWhatTheFileAndTheCallerCallFor) {
  TempDir dir;
  struct Case {
    const char* label;
    int64_t size;
    int64_t expectAt, expectCount;  // ExpectRead, unless expectCount is 0
    std::vector<std::pair<int64_t, int64_t>> reads;
    std::vector<std::pair<int64_t, int64_t>> blocks;  // start and size
  };
  const Case cases[] = {
      {"a file of 64 KiB, whole", 65536, 0, 0, {{0, 10}, {65000, 30}}, {{0, 65536}}},
      {"a larger one, its first 32 KiB", 100000, 0, 0, {{0, 10}}, {{0, 32768}}},
      {"then the rest, when at most 128 KiB",
       100000,
       0,
       0,
       {{0, 10}, {40000, 10}},
       {{0, 32768}, {40000, 60000}}},
      {"an announced span alone", 100000, 50000, 300, {{50000, 30}, {50030, 270}}, {{50000, 300}}},
      {"and after it, read-ahead again, in the same buffer",
       300000,
       50000,
       300,
       {{50000, 30}, {50300, 10}},
       {{50300, 65536}}},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "f";
    test::WriteFile(path, test::Bytes(static_cast<size_t>(c.size), 'x'));
    TFileStream32 stream(path, fmOpenRead);
    if (c.expectCount > 0) stream.ExpectRead(c.expectAt, c.expectCount);
    for (const auto& [at, count] : c.reads) {
      std::string bytes(static_cast<size_t>(count), '\0');
      EXPECT_EQ(ReadAt(stream, at, bytes.data(), count), count) << c.label;
    }
    std::vector<std::pair<int64_t, int64_t>> blocks;
    for (const TReadBlock& b : stream.TakeReadBlocks()) blocks.emplace_back(b.start, b.size);
    EXPECT_EQ(blocks, c.blocks) << c.label;
  }
}

TEST(FileStreamTest, ReadOnlyFileIsReadAsItWasWhenOpened) {
  TempDir dir;
  test::WriteFile(dir / "f", test::Bytes(100, 'a'));
  TFileStream32 stream(dir / "f", fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(stream.Identity().size, 100);
  int fd = ::open((dir / "f").c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(fd, "grown", 5), 5);
  ::close(fd);
  EXPECT_EQ(stream.Size(), 100);
  stream.SetPosition(90);
  char buf[20];
  EXPECT_EQ(stream.Read(buf, 20), 10);
  EXPECT_EQ(stream.Read(buf, 20), 0);
  TFileStream32 writable(dir / "f", fmOpenReadWrite);
  EXPECT_EQ(writable.Size(), 105);
}

// What one stream read another over the same file can take over: it serves those bytes from
// memory and reads only the rest (whoever hands them over vouches that the file is unchanged).
TEST(FileStreamTest, AdoptedBlocksServeReadsWithoutReadingAgain) {
  TempDir dir;
  test::Bytes data(300000, 'o');
  test::WriteFile(dir / "f", data);
  std::vector<TReadBlock> blocks;
  {
    TFileStream32 first(dir / "f", fmOpenRead);
    char buf[10];
    ASSERT_EQ(first.Read(buf, 10), 10);
    first.SetPosition(299990);
    ASSERT_EQ(first.Read(buf, 10), 10);
    blocks = first.TakeReadBlocks();
  }
  int fd = ::open((dir / "f").c_str(), O_WRONLY);
  const test::Bytes changed(300000, 'n');
  ASSERT_EQ(::pwrite(fd, changed.data(), changed.size(), 0), 300000);
  ::close(fd);
  TFileStream32 second(dir / "f", fmOpenRead);
  second.AdoptReadBlocks(std::move(blocks));
  char buf[4];
  ASSERT_EQ(second.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "oooo");
  second.SetPosition(299996);
  ASSERT_EQ(second.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "oooo");
  second.SetPosition(150000);
  ASSERT_EQ(second.Read(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "nnnn");
}

// A file read before and still the same is not opened until a read needs bytes the blocks do
// not hold; a file that is another by then is opened at once, or, found another at that late
// open, gives nothing more.
TEST(FileStreamTest, AFileReadBeforeIsOpenedOnlyWhenItsBlocksDoNotDo) {
  TempDir dir;
  const std::string path = dir / "f";
  test::WriteFile(path, test::Bytes(200000, 'o'));
  test::WriteFile(dir / "other", test::Bytes(200000, 'n'));
  auto readBefore = [&](TFileIdentity& identity) {
    TFileStream32 first(path, fmOpenRead);
    char buf[10];
    EXPECT_EQ(first.Read(buf, 10), 10);  // the first 32 KiB, as one block
    identity = first.Identity();
    return first.TakeReadBlocks();
  };
  auto text = [](TFileStream32& stream, int64_t at, int64_t count) {
    std::string out(static_cast<size_t>(count), '\0');
    out.resize(static_cast<size_t>(ReadAt(stream, at, out.data(), count)));
    return out;
  };
  TFileIdentity identity;
  {
    // Unchanged: the blocks serve without an open. Then the name is given to another file: the
    // late open finds another file, and nothing more is read.
    TFileStream32 stream(path, fmOpenRead, identity, readBefore(identity));
    EXPECT_TRUE(stream.Opened());
    ASSERT_EQ(::rename((dir / "other").c_str(), path.c_str()), 0);
    EXPECT_EQ(stream.Size(), 200000);
    EXPECT_EQ(text(stream, 32762, 10), "oooooo");
    EXPECT_EQ(text(stream, 100000, 4), "");
    EXPECT_EQ(stream.Handle(), -1);
  }
  {
    // Unchanged, then reading beyond the blocks opens it.
    TFileStream32 stream(path, fmOpenRead, identity, readBefore(identity));
    EXPECT_EQ(text(stream, 199998, 4), "nn");
    EXPECT_GE(stream.Handle(), 0);
  }
  {
    // Changed before: opened at once, and the old blocks are not used.
    std::vector<TReadBlock> blocks = readBefore(identity);
    test::WriteFile(path, test::Bytes(200000, 'c'));
    TFileStream32 stream(path, fmOpenRead, identity, std::move(blocks));
    EXPECT_GE(stream.Handle(), 0);
    EXPECT_EQ(text(stream, 0, 4), "cccc");
  }
  {
    // Changed before, but taken as current by the caller: no look by name, so the blocks serve
    // what was read then; the late open finds another file and gives nothing more.
    test::WriteFile(path, test::Bytes(200000, 'o'));
    std::vector<TReadBlock> blocks = readBefore(identity);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    test::WriteFile(path, test::Bytes(200000, 'c'));
    TFileStream32 stream(path, fmOpenRead, identity, std::move(blocks), true);
    EXPECT_EQ(text(stream, 0, 4), "oooo");
    EXPECT_EQ(text(stream, 100000, 4), "");
    EXPECT_EQ(stream.Handle(), -1);
  }
  {
    // Gone before: the open fails as it would without blocks.
    std::vector<TReadBlock> blocks = readBefore(identity);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    TFileStream32 stream(path, fmOpenRead, identity, std::move(blocks));
    EXPECT_FALSE(stream.Opened());
    EXPECT_EQ(stream.OpenError(), ENOENT);
    EXPECT_EQ(text(stream, 0, 4), "");
  }
}

TEST(FileStreamTest, ReadNotificationLowersTheCounterByTheCountAskedFor) {
  TempDir dir;
  test::WriteFile(dir / "f", "abcdef");
  TFileStream32 stream(dir / "f", fmOpenRead);
  int64_t remaining = 100;
  int notified = 0;
  stream.RemainingCounter = &remaining;
  stream.OnStreamRead = [&](TStream32&) { ++notified; };
  char buf[10];
  EXPECT_EQ(stream.Read(buf, 10), 6);
  EXPECT_EQ(remaining, 90);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(stream.Read(buf, 10), 0);  // at the end: no notification
  EXPECT_EQ(notified, 1);
}

TEST(HandleStreamTest, StartsAtTheHandlesOffsetAndLeavesItThere) {
  TempDir dir;
  test::WriteFile(dir / "f", "abcdef");
  int fd = ::open((dir / "f").c_str(), O_RDWR);
  ASSERT_EQ(::lseek(fd, 2, SEEK_SET), 2);
  {
    THandleStream32 stream(fd);
    EXPECT_EQ(stream.Position(), 2);
    char buf[2];
    ASSERT_EQ(stream.Read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "cd");
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.Position(), 6);
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 2);
  char c;
  EXPECT_EQ(::read(fd, &c, 1), 1);  // freeing a handle stream does not close the handle
  ::close(fd);
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "f")), "abcdXY");
  // The stream owning a handle is its only owner: it cannot be copied.
  EXPECT_FALSE(std::is_copy_constructible_v<TFileStream32>);
  EXPECT_FALSE(std::is_copy_assignable_v<TFileStream32>);
}

TEST(CopyFromStreamTest, CopiesInChunksUntilCancelled) {
  TempDir dir;
  test::Bytes data(300000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  test::WriteFile(dir / "src", data);
  TFileStream32 source(dir / "src", fmOpenRead | fmShareDenyWrite);

  {  // count 0: the whole source from its start, in three chunks
    TFileStream32 out(dir / "all", fmCreate);
    source.SetPosition(1000);
    EXPECT_EQ(out.CopyFromStream(source, 0), 300000);
  }
  EXPECT_EQ(test::ReadFile(dir / "all"), data);

  {  // the cancel flag is looked at before each chunk
    TFileStream32 out(dir / "part", fmCreate);
    bool cancel = false;
    int chunks = 0;
    out.CancelFlag = &cancel;
    TUiHooksScope hooks(
        {.processMessages = [&] { cancel = ++chunks == 2; }, .showMessage = nullptr});
    source.SetPosition(0);
    EXPECT_EQ(out.CopyFromStream(source, 0), 131072);
  }

  TFileStream32 out(dir / "short", fmCreate);
  source.SetPosition(299990);
  EXPECT_THROW(out.CopyFromStream(source, 20), EReadError);
  // A source without a size, and a negative count, copy nothing.
  TFileStream32 missing(dir / "missing", fmOpenRead);
  EXPECT_EQ(out.CopyFromStream(missing, 0), 0);
  EXPECT_EQ(out.CopyFromStream(source, -5), 0);
}

// Unlike a handle stream, it notifies also after an empty read, as long as the run has bytes to
// come, and lowers the run's count by the count asked for.
TEST(TempFileStreamTest, NotifiesWhileTheRunHasBytesToCome) {
  TempDir dir;
  test::WriteFile(dir / "vol", "abcdef");
  int64_t runRemaining = 9;
  int notified = 0;
  TTempFileStream stream(runRemaining, fmOpenRead | fmShareDenyWrite, dir / "vol");
  ASSERT_GE(stream.Handle(), 0);
  stream.OnStreamRead = [&](TStream32&) { ++notified; };
  char buf[8];
  EXPECT_EQ(stream.Read(buf, 4), 4);
  EXPECT_EQ(stream.Read(buf, 4), 2);
  EXPECT_EQ(runRemaining, 1);
  EXPECT_EQ(stream.Read(buf, 4), 0);  // nothing read, still notified
  EXPECT_EQ(runRemaining, -3);
  EXPECT_EQ(notified, 3);
  stream.SetPosition(0);
  EXPECT_EQ(stream.Read(buf, 4), 4);  // the run's count is used up: no more notifications
  EXPECT_EQ(runRemaining, -3);
  EXPECT_EQ(notified, 3);
}

TEST(FileStreamTest, FullDiskIsToldApartFromOtherWriteFailures) {
  THandleStream32 full(::open("/dev/full", O_WRONLY));
  EXPECT_EQ(full.Write("abc", 3), 0);
  EXPECT_EQ(full.LastWriteError(), ENOSPC);
  ::close(full.Handle());

  TempDir dir;
  test::WriteFile(dir / "ro", "x");
  TFileStream32 readOnly(dir / "ro", fmOpenRead);
  EXPECT_EQ(readOnly.Write("abc", 3), 0);
  EXPECT_NE(readOnly.LastWriteError(), ENOSPC);
  EXPECT_NE(readOnly.LastWriteError(), 0);
}

}  // namespace
}  // namespace velmaret

namespace velmaret {
namespace {

TEST(FileStreamTest, NamedPipesAndFoldersAreRefusedWithoutBlocking) {
  test::TempDir dir;
  std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(TFileStream32(fifo, fmOpenRead | fmShareDenyWrite).Handle(), -1);
  EXPECT_EQ(TFileStream32(fifo, fmCreate).Handle(), -1);
  TFileStream32 folder(dir.Path(), fmOpenRead);
  EXPECT_EQ(folder.Handle(), -1);
  EXPECT_EQ(folder.OpenError(), EISDIR);
  EXPECT_GE(TFileStream32("/dev/null", fmCreate).Handle(), 0);
}

}  // namespace
}  // namespace velmaret
