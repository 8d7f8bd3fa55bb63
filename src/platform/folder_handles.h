#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace velmaret {

// The folders below one root as held handles: every folder on the way to an output file is
// opened from the one above it (openat, never through a symbolic link) and made when it is
// missing (mkdirat), so that no name checked once can be swapped for a link later. The last
// folder asked for stays open, and so does the root, until Close or another root.
class TFolderHandles {
 public:
  TFolderHandles() = default;
  ~TFolderHandles();
  TFolderHandles(const TFolderHandles&) = delete;
  TFolderHandles& operator=(const TFolderHandles&) = delete;

  // The handle of the folder relative (parts joined by "/", empty for the root itself) below
  // root, made with its missing parents when create is set. The root is opened as named (a link
  // there is the caller's choice) and made with its parents when missing. -1 with errno set:
  // ELOOP when a folder below the root is a symbolic link, ENOTDIR when it is something else.
  int Folder(const std::string& root, std::string_view relative, bool create);
  void Close();

 private:
  int OpenRoot(const std::string& root, bool create);

  std::string root_;
  int rootHandle_ = -1;
  std::string folder_;  // the relative folder held in folderHandle_
  int folderHandle_ = -1;
};

// Creates name in the folder open as folder as a new, empty file open for reading and writing:
// a file in the way is removed and the new one made with O_EXCL and O_NOFOLLOW, so that no link
// is ever written through. A symbolic link in the way is removed too when replaceLink is set,
// and refused (ELOOP) otherwise; a file that may not be written and a folder in the way are
// kept and the call fails; a character device is opened as it is. keep, when not null, names a
// file (by device and inode) that is never replaced (EBUSY): the archive being read, say. A
// descriptor or -1 with errno set.
int ReplaceFileAt(int folder, const char* name, bool replaceLink,
                  const TFileIdentity* keep = nullptr);

}  // namespace velmaret
