/*
 * Thin wrappers over POSIX calls that open, read, write, inspect and remove files, and that apply
 * archive attributes and dates to them. Failure is told by the return value, and the cause stays
 * in errno for LastError. Reads and writes carry their own offset, so the position that FileSeek
 * moves plays no part in them. FillIdentity turns a stat result into the identity that FileOpen,
 * GetFileIdentity and GetHandleIdentity hand out, so identities taken by name and by handle can be
 * compared. Replacing an output is left to ReplaceFileAt, and FileSetAttr draws on CurrentUmask.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos_time.h"
#include "platform/folder_handles.h"

namespace velmaret {

// Ask for it right after the failing call, since a later library call may overwrite errno.
int LastError() { return errno; }

namespace {

// Both times become nanoseconds since the epoch: 5 s and 7 ns give 5000000007.
void FillIdentity(const struct stat& st, TFileIdentity& identity) {
  identity.regular = S_ISREG(st.st_mode);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<int64_t>(st.st_size);
  identity.modifiedNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  identity.changedNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
}

}  // namespace

int FileOpen(const std::string& path, uint32_t mode, TFileIdentity* identity) {
  int flags = O_CLOEXEC;
  // Tested before the bit fields are split, because 0xFFFF would otherwise read as access 3 and be
  // refused. Sharing bits only pass the range check: 0x0042 is access 2 and share 4, opened as
  // O_RDWR.
  if ((mode & 0xFFFF) == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    uint32_t access = mode & 3;
    uint32_t share = (mode >> 4) & 0xF;
    if (access == 3 || share > 4) {
      errno = EINVAL;
      return -1;
    }
    flags |= access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  }
  // Opened without blocking so that a named pipe cannot hang the caller; only files and
  // character devices (such as /dev/null) are kept.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    // When fstat itself failed, st is still zeroed, so the error given is EINVAL.
    int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    // Set after the close, which may change errno.
    errno = error;
    return -1;
  }
  // The flag changes nothing for a regular file's reads and writes; a device's must block again.
  if (S_ISCHR(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (identity) FillIdentity(st, *identity);
  return fd;
}

bool GetFileIdentity(const std::string& path, TFileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  FillIdentity(st, identity);
  return true;
}

// Zero stands for the end of the file, a bad argument and a failed read alike. One successful
// pread is enough, so fewer bytes than asked for may come back.
int64_t FileRead(int fd, void* buffer, int64_t count, int64_t offset) {
  if (fd < 0 || count <= 0 || offset < 0) return 0;
  ssize_t n;
  do {
    n = ::pread(fd, buffer, static_cast<size_t>(count), offset);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : n;
}

int64_t FileWrite(int fd, const void* buffer, int64_t count, int64_t offset) {
  if (fd < 0 || offset < 0) return 0;
  const char* p = static_cast<const char*>(buffer);
  int64_t done = 0;
  // pwrite may take only part of the data, so the rest is sent from where it stopped: with 10
  // bytes to write and 4 taken, the next call writes 6 at offset + 4. An interrupted call is
  // repeated without moving on.
  while (done < count) {
    ssize_t n = ::pwrite(fd, p + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t FileSize(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

int64_t FileSeek(int fd, int64_t offset, int origin) {
  if (fd < 0 || origin < 0 || origin > 2) return -1;
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t at = ::lseek(fd, static_cast<off_t>(offset), kWhence[origin]);
  return at < 0 ? -1 : static_cast<int64_t>(at);
}

// A size beyond the present end makes the file longer, and the added part reads as zeros.
bool FileTruncate(int fd, int64_t size) { return fd >= 0 && ::ftruncate(fd, size) == 0; }

bool FileClose(int fd) { return fd >= 0 && ::close(fd) == 0; }

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

// Links are followed, so a dangling link does not exist here, while a device or a pipe does count.
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RemoveDir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  std::string full = ExpandFileName(path);
  if (full.back() != '/') full += '/';
  // Starting at 1 skips the leading slash. For "/a/b/" this makes "/a" and then "/a/b"; parents
  // come first because mkdir makes one level only. A folder already there just fails with EEXIST,
  // and the final check decides the result.
  for (size_t i = 1; i < full.size(); ++i) {
    if (full[i] == '/') ::mkdir(full.substr(0, i).c_str(), 0777);
  }
  return DirectoryExists(path);
}

int32_t FileGetAttr(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
  int32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  // Looks at the owner's bit alone, whoever runs the process: a file of mode 0444 gives 0x21, a
  // folder of mode 0755 gives 0x10.
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  return attr;
}

int FileReplace(const std::string& path) { return ReplaceFileAt(AT_FDCWD, path.c_str(), true); }

bool GetHandleIdentity(int handle, TFileIdentity& identity) {
  struct stat st {};
  if (handle < 0 || ::fstat(handle, &st) != 0) return false;
  FillIdentity(st, identity);
  return true;
}

mode_t CurrentUmask() {
  // Read where the kernel shows it, which changes nothing for other threads creating files.
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n > 0) {
      // The read leaves one byte free for this terminator, which strstr needs.
      text[n] = '\0';
      // The newline in the pattern ties the match to the start of a line, and its 7 characters are
      // what at + 7 skips. The digits are octal: "0022" becomes 022.
      if (const char* at = std::strstr(text, "\nUmask:"))
        return static_cast<mode_t>(std::strtoul(at + 7, nullptr, 8)) & 0777;
    }
  }
  // Without /proc the mask can only be read by setting it; it is put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// With attributes 0x81A40001 the high half is 0100644, a regular file; a umask of 022 leaves 0644,
// and the read-only bit turns that into 0444.
bool FileSetAttr(int fd, uint32_t attributes) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return false;
  // Only files get attributes: a device opened as output keeps its own.
  if (!S_ISREG(st.st_mode)) return true;
  mode_t mode = st.st_mode & 0777;
  uint32_t unixMode = attributes >> 16;
  // A regular file's stored permission bits, less the umask. An entry of another type (a link,
  // a device, a folder) has been written as a regular file and keeps the mode it was created with.
  if (S_ISREG(unixMode & S_IFMT)) mode = unixMode & 0777 & ~CurrentUmask();
  if (attributes & faReadOnly) mode &= ~static_cast<mode_t>(0222);
  // Compared with all 07777 bits, so a file carrying set-id or sticky bits still goes through
  // fchmod, which drops them.
  if (mode == (st.st_mode & 07777)) return true;
  return ::fchmod(fd, mode) == 0;
}

bool ClearReadOnly(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link fail here, and O_NONBLOCK keeps a named pipe from holding up
  // the open. The mode is then changed through the handle, so it is the file examined that
  // changes.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool done = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_nlink > 1)
      done = ::unlink(path.c_str()) == 0;
    else
      done = ::fchmod(fd, (st.st_mode & 0777) | S_IWUSR) == 0;
  }
  ::close(fd);
  return done;
}

bool FileSetDate(int fd, uint32_t dosDateTime) {
  time_t when;
  if (fd < 0 || !DosDateTimeToTime(dosDateTime, when)) return false;
  timespec times[2];
  times[0].tv_sec = 0;
  // The access time is left as it is; only the modification time is set, in whole seconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  return ::futimens(fd, times) == 0;
}

bool IsNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Inode numbers are unique only within one device, so both must match. Another hard link or a
// symbolic link to the open file also counts as the same.
bool IsSameFile(const std::string& path, int handle) {
  struct stat named {};
  struct stat open {};
  return handle >= 0 && ::stat(path.c_str(), &named) == 0 && ::fstat(handle, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Empty when getcwd fails, for example because the folder has been removed.
std::string GetCurrentDir() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return std::string();
  return buffer;
}

// Only joins: "." and ".." parts and links stay as written. An empty path gives the current folder
// with a trailing slash.
std::string ExpandFileName(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd = GetCurrentDir();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return path.empty() ? cwd : cwd + path;
}

}  // namespace velmaret
