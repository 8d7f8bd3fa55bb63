/*
 * Checks that InOutErrorOf turns an errno value and a path into a code and a message, one table
 * row per pair. For ENOENT the path decides: a missing file in an existing folder gives code 2, a
 * missing folder gives 3.
 */
#include "descriptor/in_out_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/test_support.h"

namespace velmaret {
namespace {

TEST(InOutError, MapsErrnoToCodeAndMessage) {
  // The folder has to be real because the outcome for ENOENT depends on it; "missing" is never
  // created in it.
  test::TempDir dir;
  const std::string file = dir / "x.jad";
  struct Case {
    int error;
    std::string path;
    int code;
    const char* message;
  } cases[] = {
      {ENOENT, file, 2, "File not found"},
      {ENOENT, dir / "missing/x.jad", 3, "Invalid filename"},
      {ENOENT, "relative.jad", 2, "File not found"},
      {ENAMETOOLONG, file, 3, "Invalid filename"},
      {EMFILE, file, 4, "Too many open files"},
      {EACCES, file, 5, "File access denied"},
      {EPERM, file, 5, "File access denied"},
      {EROFS, file, 5, "File access denied"},
      {ENOSPC, file, 101, "Disk full"},
      // Numbers that happen to be codes of the table keep the general text.
      {EIO, file, 5, "I/O error 5"},
      {EISDIR, file, EISDIR, "I/O error 21"},
      {ENETUNREACH, file, 101, "I/O error 101"},
  };
  for (const Case& c : cases) {
    TInOutErrorInfo info = InOutErrorOf(c.error, c.path);
    EXPECT_EQ(info.code, c.code) << c.error << " " << c.path;
    EXPECT_EQ(info.message, c.message) << c.error << " " << c.path;
  }
}

}  // namespace
}  // namespace velmaret
