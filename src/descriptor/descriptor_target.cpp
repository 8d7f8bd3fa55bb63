#include "descriptor/descriptor_target.h"

#include <cerrno>
#include <vector>

#include "descriptor/in_out_error.h"
#include "platform/file_replace.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// Whether the existing .jad is the JAR itself under its own name or another name of it: the
// descriptor would destroy the JAR it describes.
bool IsTheJar(const TFileStatus& jad, const std::string& descriptorPath,
              const std::string& jarPath) {
  // Only a file with a second name, or a JAR named like its descriptor (in a file system that
  // ignores letter case, say), can be the JAR.
  if (jad.links < 2 && !SameTextAscii(ExtractFileName(jarPath), ExtractFileName(descriptorPath)))
    return false;
  TFileStatus jar;
  return GetFileStatus(jarPath, jar) && jar.exists && jar.device == jad.device &&
         jar.inode == jad.inode;
}

}  // namespace

TDescriptorTarget::TDescriptorTarget(const std::string& descriptorPath, const std::string& jarPath)
    : descriptorPath_(descriptorPath) {
  TFileStatus jad;
  if (!GetLinkStatus(descriptorPath, jad)) RaiseInOutError(errno, descriptorPath);
  uint32_t permissions = 0666;
  const bool isFile = jad.exists && jad.kind == TEntryKind::File;
  if (jad.exists) {
    switch (jad.kind) {
      case TEntryKind::File:
        if (!MayWrite(descriptorPath)) RaiseInOutError(errno, descriptorPath);
        if (IsTheJar(jad, descriptorPath, jarPath)) RaiseInOutError(EACCES, descriptorPath);
        permissions = jad.permissions;
        break;
      case TEntryKind::Link:
        break;  // replaced by the new file
      case TEntryKind::Folder:
        RaiseInOutError(EISDIR, descriptorPath);
      case TEntryKind::Other:
        // A named pipe, a socket or a device is neither replaced nor written to.
        RaiseInOutError(ENXIO, descriptorPath);
    }
  }

  int fd = CreateUniqueFile(ExtractFilePath(descriptorPath), ".velmaret-", permissions, tempPath_);
  if (fd < 0) {
    int error = errno;
    tempPath_.clear();
    // A folder that takes no new file: an existing .jad that may be written is written in
    // place, from a copy kept meanwhile in the temporary folder.
    if (!isFile) RaiseInOutError(error, descriptorPath);
    fd = CreateUnnamedTempFile();
    if (fd < 0) RaiseInOutError(errno, descriptorPath);
    inPlace_ = true;
  }
  file_ = TFileHandle(fd);
  // The new file is made with the umask; an existing .jad's bits are kept as they were.
  if (!inPlace_ && isFile && !FileSetPermissions(fd, permissions))
    RaiseInOutError(errno, descriptorPath);
}

TDescriptorTarget::~TDescriptorTarget() {
  file_.Close();
  if (!tempPath_.empty()) DeleteFile(tempPath_);
}

void TDescriptorTarget::Finish() {
  if (!inPlace_ && !file_.Close()) RaiseInOutError(errno, descriptorPath_);
}

void TDescriptorTarget::Commit() {
  if (committed_) return;
  // Whatever happens, the descriptor is committed or thrown away: nothing is left behind.
  committed_ = true;
  try {
    if (inPlace_) {
      CopyIntoDescriptor();
    } else {
      Finish();
      if (!RenameFile(tempPath_, descriptorPath_)) {
        const int error = errno;
        // A folder that takes a new file but lets no other user's file be replaced (a sticky
        // one): an existing .jad that may be written is written in place, from the new file.
        TFileStatus jad;
        if ((error != EPERM && error != EACCES) || !GetLinkStatus(descriptorPath_, jad) ||
            !jad.exists || jad.kind != TEntryKind::File || !MayWrite(descriptorPath_))
          RaiseInOutError(error, descriptorPath_);
        file_ = TFileHandle(FileOpen(tempPath_, fmOpenRead | fmShareDenyNone));
        if (!file_.IsOpen()) RaiseInOutError(errno, descriptorPath_);
        CopyIntoDescriptor();
        DeleteFile(tempPath_);
      }
      tempPath_.clear();
    }
  } catch (...) {
    file_.Close();
    if (!tempPath_.empty()) DeleteFile(tempPath_);
    tempPath_.clear();
    throw;
  }
}

void TDescriptorTarget::Rewrite(const std::function<std::string(const std::string&)>& change) {
  TFileHandle named;
  if (!inPlace_) {
    named = TFileHandle(FileOpen(tempPath_, fmOpenReadWrite | fmShareDenyNone));
    if (!named.IsOpen()) RaiseInOutError(errno, descriptorPath_);
  }
  const int fd = inPlace_ ? file_.Fd() : named.Fd();
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    errno = 0;
    int64_t n = FileRead(fd, buffer.data(), static_cast<int64_t>(buffer.size()),
                         static_cast<int64_t>(bytes.size()));
    if (n == 0 && errno != 0) RaiseInOutError(errno, descriptorPath_);
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  const std::string changed = change(bytes);
  if (!FileTruncate(fd, 0)) RaiseInOutError(errno, descriptorPath_);
  const auto size = static_cast<int64_t>(changed.size());
  if (FileWrite(fd, changed.data(), size, 0) != size)
    RaiseInOutError(errno != 0 ? errno : ENOSPC, descriptorPath_);
  if (named.IsOpen() && !named.Close()) RaiseInOutError(errno, descriptorPath_);
}

void TDescriptorTarget::CopyIntoDescriptor() {
  TFileHandle out(FileOpenToOverwrite(descriptorPath_));
  if (!out.IsOpen()) RaiseInOutError(errno, descriptorPath_);
  std::vector<char> buffer(64 * 1024);
  for (int64_t at = 0;;) {
    errno = 0;
    int64_t n = FileRead(file_.Fd(), buffer.data(), static_cast<int64_t>(buffer.size()), at);
    if (n == 0 && errno != 0) RaiseInOutError(errno, descriptorPath_);
    if (n == 0) break;
    if (FileWrite(out.Fd(), buffer.data(), n, at) != n)
      RaiseInOutError(errno != 0 ? errno : ENOSPC, descriptorPath_);
    at += n;
  }
  if (!out.Close()) RaiseInOutError(errno, descriptorPath_);
  file_.Close();
}

}  // namespace velmaret
