#pragma once

#include <cstdint>
#include <string>

namespace velmaret {

// Files made without a name, which nothing can leave behind: a process that ends, by a signal
// too, takes them with it.

// A new file for reading and writing in the folder that folderPart names (empty: the current
// folder, else ending with "/"), with no name yet. permissions are the 0777 bits, less the
// umask. -1 with errno set; EOPNOTSUPP, EISDIR or EINVAL say that the file system has no such
// files.
int CreateUnnamedFileIn(const std::string& folderPart, uint32_t permissions);
// Whether errno after CreateUnnamedFileIn says that the file system makes no unnamed files.
bool UnnamedFilesUnsupported(int error);
// Gives an unnamed file (by its open handle) the name path, which must not exist (EEXIST).
bool LinkUnnamedFile(int fd, const std::string& path);
// The same two in the folder open as folder: the file is made there, and named name there.
int CreateUnnamedFileAt(int folder, uint32_t permissions);
bool LinkUnnamedFileAt(int fd, int folder, const std::string& name);

}  // namespace velmaret
