#pragma once

#include <cstdint>
#include <string>

#include "platform/folder_listing.h"

namespace velmaret {

// What a path names, as the file system tells it.
struct TFileStatus {
  bool exists = false;
  TEntryKind kind = TEntryKind::Other;
  uint32_t permissions = 0;  // the 0777 bits
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;  // the number of names the file has
  int64_t size = 0;
  int64_t modifiedNs = 0;  // the time of the last change of the data
};

// The path itself, a symbolic link not followed. False (errno set) when it cannot be told; a
// missing path is no failure: exists is false and errno ENOENT.
bool GetLinkStatus(const std::string& path, TFileStatus& status);
// The same, following symbolic links.
bool GetFileStatus(const std::string& path, TFileStatus& status);
// Whether this process may write the file a path names (following links); errno tells why not.
bool MayWrite(const std::string& path);

}  // namespace velmaret
