#include "platform/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace velmaret {

bool UnnamedFilesUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int CreateUnnamedFileAt(int folder, uint32_t permissions) {
  return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, permissions & 0777);
}

bool LinkUnnamedFileAt(int fd, int folder, const std::string& name) {
  // Naming the handle itself needs a privilege (CAP_DAC_READ_SEARCH) but no look-up in /proc;
  // through /proc any user may name it. Which one works is learnt at the first call.
  static std::atomic<bool> byHandle{true};
  if (byHandle.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    // ENOENT is also what a missing folder gives: /proc then says the same.
  }
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    byHandle.store(false, std::memory_order_relaxed);
    return true;
  }
  return false;
}

}  // namespace velmaret
