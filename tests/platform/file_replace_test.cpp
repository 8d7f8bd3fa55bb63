/*
 * Checks three ways to get a file for writing: a new one under a free name, an existing one that
 * is emptied, and a temporary one that has no name in its folder. The functions give raw
 * descriptors and leave the reason for a failure in errno. TFileHandle takes over the descriptors
 * and tells whether the opening worked.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/file_handle.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

TEST(FileReplace, UniqueFilesAreNewFilesWithNamesOfTheirOwn) {
  test::TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::string path;
    TFileHandle file(CreateUniqueFile(dir.Path() + "/", ".p-", 0644, path));
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(path.rfind(dir.Path() + "/.p-", 0), 0u);
    // insert gives false for a path already in the set, so a repeated name fails here.
    EXPECT_TRUE(names.insert(path).second);
  }
  EXPECT_EQ(test::ListFiles(dir.Path()).size(), 50u);
  // A folder that does not exist takes none.
  std::string path;
  EXPECT_EQ(CreateUniqueFile(dir / "missing/", ".p-", 0644, path), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileReplace, OverwritesOnlyAnExistingFileAndNeverThroughALink) {
  test::TempDir dir;
  test::WriteFile(dir / "file", std::string("old content"));
  ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  struct Case {
    const char* name;
    // ENXIO is what a non-blocking open for writing gives on a pipe without a reader; a blocking
    // open would hang the test.
    int error;  // 0: opened
  } cases[] = {{"file", 0}, {"link", ELOOP}, {"folder", EISDIR}, {"pipe", ENXIO}, {"none", ENOENT}};
  for (const Case& c : cases) {
    TFileHandle file(FileOpenToOverwrite(dir / c.name));
    EXPECT_EQ(file.IsOpen() ? 0 : errno, c.error) << c.name;
  }
  // Opening alone has emptied the file, as the loop writes nothing to it.
  EXPECT_EQ(test::ReadFile(dir / "file").size(), 0u);
}

TEST(FileReplace, UnnamedTempFilesLeaveNoName) {
  test::TempDir dir;
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the text that getenv returned. Afterwards old only tells
  // whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  TFileHandle file(CreateUnnamedTempFile());
  // Restored before the first ASSERT, which would leave the test with TMPDIR still naming its
  // folder.
  old ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR");
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(write(file.Fd(), "abc", 3), 3);
  char back[3] = {};
  // The write moved the file position to 3, so the bytes are read from offset 0 explicitly.
  EXPECT_EQ(pread(file.Fd(), back, 3, 0), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  EXPECT_TRUE(test::ListFiles(dir.Path()).empty());
}

}  // namespace
}  // namespace velmaret
