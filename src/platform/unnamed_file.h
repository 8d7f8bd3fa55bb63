#pragma once

#include <cstdint>
#include <string>

namespace velmaret {

// Files made without a name, which nothing can leave behind: a process that ends, by a signal
// too, takes them with it.

// A new file for reading and writing in the folder open as folder, with no name yet.
// permissions are the 0777 bits, less the umask. -1 with errno set; EOPNOTSUPP, EISDIR or EINVAL
// say that the file system has no such files.
int CreateUnnamedFileAt(int folder, uint32_t permissions);
// Whether errno after CreateUnnamedFileAt says that the file system makes no unnamed files.
bool UnnamedFilesUnsupported(int error);
// Gives an unnamed file (by its open handle) the name name in the folder open as folder; the
// name must not exist (EEXIST).
bool LinkUnnamedFileAt(int fd, int folder, const std::string& name);

}  // namespace velmaret
