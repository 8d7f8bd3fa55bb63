#include "platform/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velmaret {

int CreateUnnamedFileIn(const std::string& folderPart, uint32_t permissions) {
  const std::string folder = folderPart.empty() ? "." : folderPart;
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, permissions & 0777);
}

bool UnnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool LinkUnnamedFile(int fd, const std::string& path) {
  // Through /proc any user may name the file; the handle itself needs a privilege.
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace velmaret
