/*
 * Lists a folder with readdir and gives each entry a kind, taken from the type the directory
 * itself records where there is one. Only an entry of unknown type costs an extra lstat in KindOf,
 * which is why ListFolder builds the entry's full path.
 */
#include "platform/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace velmaret {

namespace {

TEntryKind KindOf(const std::string& path, unsigned char type) {
  switch (type) {
    case DT_REG:
      return TEntryKind::File;
    case DT_DIR:
      return TEntryKind::Folder;
    case DT_LNK:
      return TEntryKind::Link;
    case DT_UNKNOWN:
      break;
    default:
      return TEntryKind::Other;
  }
  // Some file systems do not fill in the type.
  struct stat st;
  // lstat rather than stat, so that a link is reported as a link, as DT_LNK would be.
  if (::lstat(path.c_str(), &st) != 0) return TEntryKind::Other;
  if (S_ISREG(st.st_mode)) return TEntryKind::File;
  if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
  if (S_ISLNK(st.st_mode)) return TEntryKind::Link;
  return TEntryKind::Other;
}

}  // namespace

bool ListFolder(const std::string& path, std::vector<TFolderEntry>& entries) {
  entries.clear();
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return false;
  std::string prefix = path;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  // readdir returns null both at the end and on an error, and only errno tells them apart.
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    entries.push_back({e->d_name, KindOf(prefix + e->d_name, e->d_type)});
  }
  int error = errno;
  ::closedir(dir);
  // closedir may change errno, so the value from the listing is put back for the caller.
  errno = error;
  return error == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace velmaret
