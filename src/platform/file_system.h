#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace velmaret {

// Open modes: 0xFFFF in the low 16 bits creates (replacing) with read and write access; otherwise
// bits 0..1 are the access (0 read, 1 write, 2 both) and bits 4..7 the sharing (0..4). Sharing has
// no effect on POSIX but invalid values still fail.
constexpr uint32_t fmCreate = 0xFFFF;
constexpr uint32_t fmOpenRead = 0x0000;
constexpr uint32_t fmOpenWrite = 0x0001;
constexpr uint32_t fmOpenReadWrite = 0x0002;
constexpr uint32_t fmShareExclusive = 0x0010;
constexpr uint32_t fmShareDenyWrite = 0x0020;
constexpr uint32_t fmShareDenyRead = 0x0030;
constexpr uint32_t fmShareDenyNone = 0x0040;

// DOS-style attribute bits as the archive stores them.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;

// All functions leave errno as the failing system call set it; LastError() returns it.
int LastError();

// What tells a file's contents apart from what they were at another open: the same device, inode
// and size, and the same times of the last change of the data and of the inode (the inode time
// moves with every write, and nobody can set it back).
struct TFileIdentity {
  bool regular = false;  // a regular file, not a device
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  bool operator==(const TFileIdentity&) const = default;
};

// Creates path as a new, empty file open for reading and writing in place of what is there: an
// existing file or symbolic link is removed first, and the new file is made with O_EXCL and
// O_NOFOLLOW, so a planted link of any kind (hard or symbolic) is replaced, never written
// through. An existing file that may not be written is kept and the call fails, as does a folder
// in the way; a character device (such as /dev/null) is opened as it is. A descriptor or -1.
int FileReplace(const std::string& path);

// Opens by mode; returns a file descriptor or -1. Never raises. Only files and character devices
// are opened: folders (EISDIR), named pipes and sockets (EINVAL) are refused. With identity, the
// opened file's identity is stored there.
int FileOpen(const std::string& path, uint32_t mode, TFileIdentity* identity = nullptr);
// The identity of the file a path names (links followed), without opening it; false (errno set)
// when it cannot be looked at.
bool GetFileIdentity(const std::string& path, TFileIdentity& identity);
// The identity of an open file; false (errno set) when it cannot be looked at.
bool GetHandleIdentity(int handle, TFileIdentity& identity);
int64_t FileRead(int fd, void* buffer, int64_t count, int64_t offset);
// Writes all count bytes unless a write fails; returns the bytes written (errno tells why fewer).
int64_t FileWrite(int fd, const void* buffer, int64_t count, int64_t offset);
int64_t FileSize(int fd);  // -1 on failure
// Moves the handle's own offset (origin 0 start, 1 current, 2 end); the new offset or -1.
int64_t FileSeek(int fd, int64_t offset, int origin);
bool FileTruncate(int fd, int64_t size);
bool FileClose(int fd);
// Whether an open descriptor (2 for standard error, say) is a terminal.
bool IsTerminal(int fd);

bool FileExists(const std::string& path);       // a file, not a folder
bool DirectoryExists(const std::string& path);  // a folder
bool IsSymbolicLink(const std::string& path);   // the path itself is a link (not followed)
bool DeleteFile(const std::string& path);
bool RemoveDir(const std::string& path);  // only an empty folder
// Creates a folder and its missing parents; failures are ignored. Tells whether it exists after.
bool ForceDirectories(const std::string& path);

// DOS-style attributes of a path (faDirectory, faReadOnly when the owner may not write, faArchive
// for files), or -1 when they cannot be read.
int32_t FileGetAttr(const std::string& path);
// Applies stored attributes to an open regular file: a Unix mode of a regular file in the high 16
// bits gives the permission bits (0777 only, less the umask); a mode of another type leaves the
// mode the file was created with (0666 less the umask). Bit 0 (read-only) removes the write
// permission bits. Other DOS bits have no effect. Anything but a regular file is left alone.
bool FileSetAttr(int fd, uint32_t attributes);
// The process's file-creation mask.
mode_t CurrentUmask();
// Lets a read-only file in the way of an output be replaced, changing nothing that other names
// lead to: a file of one name gets its owner's write permission back; a file that other names
// share keeps its mode, and this name of it is removed (the output replaces it anyway); a
// symbolic link, and what it leads to, are left as they are. Whether path may be replaced now.
bool ClearReadOnly(const std::string& path);
// Sets the last-write time from a DOS date-time taken as local time; false when it is invalid.
bool FileSetDate(int fd, uint32_t dosDateTime);

// Whether a write that failed with this errno failed for want of room: the disk or the quota is
// full (ENOSPC, EDQUOT) or the file may grow no further (EFBIG, the file-size limit).
bool IsNoRoomError(int error);

// Whether path names the file that is open as handle (the same device and inode).
bool IsSameFile(const std::string& path, int handle);

std::string GetCurrentDir();
// An absolute path: relative ones are taken from the current folder.
std::string ExpandFileName(const std::string& path);

}  // namespace velmaret
