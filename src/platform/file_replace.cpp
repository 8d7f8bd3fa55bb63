/*
 * Creates, opens, renames and deletes files so that a new file can be written under a temporary
 * name and then put in place of another. The functions ending in At take names relative to a
 * folder descriptor, such as OpenFolder returns, so they keep to that folder even if its path
 * changes meanwhile. Failures come back as -1 or false with the reason in errno.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace velmaret {

namespace {

// Letters for a new name: random per process, a step further for every name asked for, so that
// threads and processes side by side do not meet (O_EXCL settles the rare case that they do).
std::string RandomLetters() {
  static const uint64_t seed = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }();
  static std::atomic<uint64_t> counter{0};
  // splitmix64: every step gives well-mixed bits.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string letters(10, 'a');
  for (char& c : letters) {
    // Ten base-36 digits need less than the 64 bits of z, so it does not run out before the last
    // letter.
    c = kLetters[z % 36];
    z /= 36;
  }
  return letters;
}

}  // namespace

std::string UniqueTempName(const std::string& folderPart, const std::string& prefix) {
  // The parts are simply joined, so a folderPart that is not empty must end in "/".
  return folderPart + prefix + RandomLetters() + ".tmp";
}

int CreateUniqueFile(const std::string& folderPart, const std::string& prefix, uint32_t permissions,
                     std::string& path) {
  return CreateUniqueFileAt(AT_FDCWD, folderPart + prefix, permissions, path);
}

int CreateUniqueFileAt(int folder, const std::string& prefix, uint32_t permissions,
                       std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = UniqueTempName("", prefix);
    int fd =
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions & 0777);
    // Only a name already taken is worth another try; other errors return at once. After 100 taken
    // names the result is -1 with EEXIST.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

int OpenFolder(const std::string& path) {
  return ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CreateUnnamedTempFile() {
  const char* base = std::getenv("TMPDIR");
  std::string folder = base && *base ? base : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // The file has no name to delete: it goes when its last descriptor is closed.
  if (fd >= 0) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  std::string path;
  fd = CreateUniqueFile(folder + "/", ".velmaret-", 0600, path);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

int FileOpenToOverwrite(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps a FIFO
  // without a reader from blocking the open. O_TRUNC is left out because the file is emptied only
  // after it proves to be a regular one.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    // Taken before the close, which may change errno.
    int error = S_ISREG(st.st_mode) ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    ::close(fd);
    errno = error;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool FileSetPermissions(int fd, uint32_t permissions) {
  // Unlike the mode given at creation, fchmod is not reduced by the umask.
  return fd >= 0 && ::fchmod(fd, permissions & 0777) == 0;
}

bool RenameFileAt(int folder, const std::string& from, const std::string& to) {
  // An existing file named by to is replaced in one step, so a reader finds either the old file or
  // the new.
  return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
}

int OpenFileAt(int folder, const std::string& name) {
  return ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
}

bool DeleteFileAt(int folder, const std::string& name) {
  return ::unlinkat(folder, name.c_str(), 0) == 0;
}

}  // namespace velmaret
