#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velmaret {

namespace {

bool Fill(int result, const struct stat& st, TFileStatus& status) {
  status = TFileStatus{};
  if (result != 0) return errno == ENOENT;
  status.exists = true;
  status.kind = S_ISREG(st.st_mode)   ? TEntryKind::File
                : S_ISDIR(st.st_mode) ? TEntryKind::Folder
                : S_ISLNK(st.st_mode) ? TEntryKind::Link
                                      : TEntryKind::Other;
  status.permissions = st.st_mode & 0777;
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.links = st.st_nlink;
  status.size = st.st_size;
  status.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

bool GetLinkStatus(const std::string& path, TFileStatus& status) {
  struct stat st {};
  return Fill(::lstat(path.c_str(), &st), st, status);
}

bool GetFileStatus(const std::string& path, TFileStatus& status) {
  struct stat st {};
  return Fill(::stat(path.c_str(), &st), st, status);
}

bool MayWrite(const std::string& path) {
  // The effective user's rights, as an open for writing would see them: a read-only file, an
  // immutable one and a read-only file system all refuse.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace velmaret
