#include "platform/folder_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"

namespace velmaret {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

void CloseHandle(int& handle) {
  if (handle >= 0) ::close(handle);
  handle = -1;
}

// Opens the folder name below parent, never through a link; made first when missing and create
// is set. A link, or anything else that is not a folder, is refused.
int OpenPart(int parent, const std::string& name, bool create) {
  int fd = ::openat(parent, name.c_str(), kFolderFlags);
  if (fd < 0 && errno == ENOENT && create) {
    // Made with the mode a folder of the archive gets anywhere; one made meanwhile by someone
    // else is opened as it is, under the same rules.
    if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    fd = ::openat(parent, name.c_str(), kFolderFlags);
  }
  if (fd < 0 && errno == ENOTDIR) {
    // O_NOFOLLOW with O_DIRECTORY may say ENOTDIR for a link; a link is told as such.
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      errno = ELOOP;
    else
      errno = ENOTDIR;
  }
  return fd;
}

}  // namespace

TFolderHandles::~TFolderHandles() { Close(); }

void TFolderHandles::Close() {
  CloseHandle(folderHandle_);
  CloseHandle(rootHandle_);
  root_.clear();
  folder_.clear();
}

int TFolderHandles::OpenRoot(const std::string& root, bool create) {
  if (rootHandle_ >= 0 && root == root_) return rootHandle_;
  Close();
  const std::string named = root.empty() ? "." : root;
  int fd = ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create && ForceDirectories(named))
    fd = ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  root_ = root;
  rootHandle_ = fd;
  return fd;
}

int TFolderHandles::Folder(const std::string& root, std::string_view relative, bool create) {
  const int rootHandle = OpenRoot(root, create);
  if (rootHandle < 0) return -1;
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  if (relative.empty()) return rootHandle;
  if (folderHandle_ >= 0 && relative == folder_) return folderHandle_;
  CloseHandle(folderHandle_);
  folder_.clear();
  int parent = rootHandle;
  std::string part;
  size_t at = 0;
  while (at < relative.size()) {
    size_t slash = relative.find('/', at);
    if (slash == std::string_view::npos) slash = relative.size();
    part.assign(relative.substr(at, slash - at));
    at = slash + 1;
    if (part.empty()) continue;
    const int fd = OpenPart(parent, part, create);
    const int error = errno;
    if (parent != rootHandle) ::close(parent);
    if (fd < 0) {
      errno = error;
      return -1;
    }
    parent = fd;
  }
  folder_.assign(relative);
  folderHandle_ = parent;
  return parent;
}

int ReplaceFileAt(int folder, const char* name, bool replaceLink, const TFileIdentity* keep) {
  constexpr int kCreate = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // Nearly always nothing is in the way: one call.
  int fd = ::openat(folder, name, kCreate, 0666);
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat st {};
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (keep && keep->device == static_cast<uint64_t>(st.st_dev) &&
      keep->inode == static_cast<uint64_t>(st.st_ino)) {
    errno = EBUSY;
    return -1;
  }
  if (S_ISCHR(st.st_mode)) {
    fd = ::openat(folder, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))) {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    return fd;
  }
  if (S_ISLNK(st.st_mode) && !replaceLink) {
    errno = ELOOP;
    return -1;
  }
  if (S_ISDIR(st.st_mode) || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // A file that could not be opened for writing is not replaced either.
  if (S_ISREG(st.st_mode) && ::faccessat(folder, name, W_OK, 0) != 0) return -1;
  if (::unlinkat(folder, name, 0) != 0) return -1;
  return ::openat(folder, name, kCreate, 0666);
}

}  // namespace velmaret
