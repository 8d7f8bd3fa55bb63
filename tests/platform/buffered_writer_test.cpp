/*
 * Drives TBufferedWriter against real files and compares what reaches them. The writer takes
 * either an open descriptor or a function that supplies one, and with the function it holds the
 * text in memory until a bound is passed. A failure shows at the Write or Flush that needs the
 * file, and from then on the writer refuses further work. Each TFileHandle is declared before its
 * writer, so it is still open when the writer is destroyed.
 */
#include "platform/buffered_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_handle.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

TEST(BufferedWriter, WritesSmallAndLargePiecesInOrderAndStartsAgainOnRequest) {
  test::TempDir dir;
  TFileHandle file(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
  TBufferedWriter writer(file.Fd(), 8);
  const std::string large(20, 'L');
  EXPECT_TRUE(writer.Write("ab", 2));
  // The two bytes still in the buffer have to go out before these 20, or the pieces would change
  // places.
  EXPECT_TRUE(writer.Write(large.data(), large.size()));  // more than the buffer holds
  EXPECT_TRUE(writer.Write("cd", 2));
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out")), "ab" + large + "cd");
  // Going back to the start is not enough: 24 bytes are in the file, and unless they are cut off,
  // the old text would follow "new".
  EXPECT_TRUE(writer.Restart());
  EXPECT_TRUE(writer.Write("new", 3));
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out")), "new");
}

TEST(BufferedWriter, HoldsAShortTextAndAsksForTheFileOnlyOnceItGrows) {
  test::TempDir dir;
  int opened = 0;
  TFileHandle file;
  TBufferedWriter writer(
      [&] {
        ++opened;
        file = TFileHandle(::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        return file.Fd();
      },
      10, 4);
  EXPECT_TRUE(writer.Write("held", 4));
  EXPECT_TRUE(writer.Write("-text", 5));
  // The text is 4 + 5 = 9 bytes, within the bound of 10, so even Flush succeeds without asking for
  // a file.
  EXPECT_TRUE(writer.Flush());
  EXPECT_TRUE(writer.Holding());
  EXPECT_EQ(writer.Held(), "held-text");
  EXPECT_TRUE(writer.Restart());
  EXPECT_EQ(writer.Held(), "");
  EXPECT_EQ(opened, 0);
  // Past the bound the held text goes to the file first.
  EXPECT_TRUE(writer.Write("0123456789", 10));
  // Now 10 + 4 = 14 bytes pass the bound, and the function must have been called exactly once.
  EXPECT_TRUE(writer.Write("more", 4));
  EXPECT_TRUE(writer.Flush());
  EXPECT_FALSE(writer.Holding());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(test::ToString(test::ReadFile(dir / "out")), "0123456789more");

  // A file that cannot be had fails the writer with its errno.
  TBufferedWriter refused(
      [] {
        errno = EACCES;
        return -1;
      },
      2);
  EXPECT_FALSE(refused.Write("abc", 3));
  EXPECT_EQ(refused.Error(), EACCES);
}

TEST(BufferedWriter, TheFirstFailureStopsTheWriterAndKeepsItsError) {
  test::TempDir dir;
  test::WriteFile(dir / "in", std::string("x"));
  struct Case {
    const char* name;
    std::string path;
    int flags;
    int error;
  } cases[] = {
      {"full disk", "/dev/full", O_WRONLY, ENOSPC},
      {"read-only handle", dir / "in", O_RDONLY, EBADF},
  };
  for (const Case& c : cases) {
    // Linux has /dev/full, where each write fails for lack of space; a system without it skips the
    // row.
    if (!test::PathExists(c.path)) continue;
    TFileHandle file(::open(c.path.c_str(), c.flags));
    TBufferedWriter writer(file.Fd(), 16);
    EXPECT_TRUE(writer.Write("small", 5)) << c.name;  // only buffered
    // 100 bytes do not fit the buffer of 16, so this call reaches the file and meets the error.
    EXPECT_FALSE(writer.Write(std::string(100, 'x').data(), 100)) << c.name;
    EXPECT_EQ(writer.Error(), c.error) << c.name;
    EXPECT_FALSE(writer.Write("more", 4)) << c.name;
    EXPECT_FALSE(writer.Flush()) << c.name;
    EXPECT_EQ(writer.Error(), c.error) << c.name;
  }
  TBufferedWriter closed(-1);
  // The result is left unchecked, as a single byte may just be buffered; the bad descriptor has to
  // show by the Flush.
  closed.Write("x", 1);
  EXPECT_FALSE(closed.Flush());
  EXPECT_EQ(closed.Error(), EBADF);
}

}  // namespace
}  // namespace velmaret
