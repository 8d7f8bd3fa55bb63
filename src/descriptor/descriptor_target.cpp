#include "descriptor/descriptor_target.h"

#include <cerrno>
#include <vector>

#include "descriptor/in_out_error.h"
#include "descriptor/jad_folder.h"
#include "platform/file_replace.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/temp_cleanup.h"
#include "platform/unnamed_file.h"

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

TFileStatus TDescriptorTarget::CheckPlace(const std::string& descriptorPath,
                                          const std::string& jarPath) {
  TFileStatus jad;
  if (!GetLinkStatus(descriptorPath, jad)) RaiseInOutError(errno, descriptorPath);
  if (jad.exists) {
    switch (jad.kind) {
      case TEntryKind::File:
        if (!MayWrite(descriptorPath)) RaiseInOutError(errno, descriptorPath);
        if (IsTheJar(jad, descriptorPath, jarPath)) RaiseInOutError(EACCES, descriptorPath);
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
  return jad;
}

TDescriptorTarget::TDescriptorTarget(const std::string& descriptorPath, const std::string& jarPath)
    : TDescriptorTarget(descriptorPath, CheckPlace(descriptorPath, jarPath)) {}

TDescriptorTarget::TDescriptorTarget(const std::string& descriptorPath, const TFileStatus& jad)
    : descriptorPath_(descriptorPath) {
  const bool isFile = jad.exists && jad.kind == TEntryKind::File;
  const uint32_t permissions = isFile ? jad.permissions : 0666;
  existed_ = jad.exists;

  const std::string folder = ExtractFilePath(descriptorPath);
  folder_ = OpenJadFolder(folder);
  if (!folder_->IsOpen()) RaiseInOutError(errno, descriptorPath);
  int fd = CreateUnnamedFileAt(folder_->Fd(), permissions);
  unnamed_ = fd >= 0;
  if (fd < 0 && UnnamedFilesUnsupported(errno)) {
    std::string name;
    fd = CreateUniqueFileAt(folder_->Fd(), ".velmaret-", permissions, name);
    if (fd >= 0) {
      tempPath_ = folder + name;
      tempSlot_ = RegisterTempName(tempPath_);
    }
  }
  if (fd < 0) {
    int error = errno;
    tempPath_.clear();
    // A folder that takes no new file: an existing .jad that may be written is written in
    // place, from a copy kept meanwhile in the temporary folder. Its old bytes are kept in
    // memory to be put back, so a large one is not taken that way.
    if (!isFile || jad.size > kMaxInPlaceBytes) RaiseInOutError(error, descriptorPath);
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
  ForgetTempName();
}

void TDescriptorTarget::ForgetTempName() {
  if (!tempPath_.empty()) DeleteFileAt(folder_->Fd(), ExtractFileName(tempPath_));
  UnregisterTempName(tempSlot_);
  tempSlot_ = -1;
  tempPath_.clear();
}

std::string TDescriptorTarget::ReadBack(int64_t maxBytes) const {
  int64_t size = FileSize(file_.Fd());
  if (size < 0) RaiseInOutError(errno, descriptorPath_);
  if (maxBytes >= 0 && size > maxBytes) size = maxBytes;
  std::string bytes(static_cast<size_t>(size), '\0');
  errno = 0;
  if (FileRead(file_.Fd(), bytes.data(), size, 0) != size)
    RaiseInOutError(errno != 0 ? errno : EIO, descriptorPath_);
  return bytes;
}

void TDescriptorTarget::Rewrite(const std::string& bytes, bool empty) {
  errno = 0;
  if ((!empty && !FileTruncate(file_.Fd(), 0)) ||
      FileWrite(file_.Fd(), bytes.data(), static_cast<int64_t>(bytes.size()), 0) !=
          static_cast<int64_t>(bytes.size()))
    RaiseInOutError(errno != 0 ? errno : ENOSPC, descriptorPath_);
}

void TDescriptorTarget::Finish() {
  // An unnamed file stays open until it is named.
  if (!inPlace_ && !unnamed_ && !file_.Close()) RaiseInOutError(errno, descriptorPath_);
}

void TDescriptorTarget::LinkUnnamed() {
  if (!existed_) {
    if (LinkUnnamedFileAt(file_.Fd(), folder_->Fd(), ExtractFileName(descriptorPath_))) {
      unnamed_ = false;
      return;
    }
    // A .jad that appeared meanwhile is replaced as any other.
    if (errno != EEXIST) RaiseInOutError(errno, descriptorPath_);
  }
  const std::string folder = ExtractFilePath(descriptorPath_);
  for (int attempt = 0;; ++attempt) {
    tempPath_ = UniqueTempName(folder, ".velmaret-");
    tempSlot_ = RegisterTempName(tempPath_);
    if (LinkUnnamedFileAt(file_.Fd(), folder_->Fd(), ExtractFileName(tempPath_))) break;
    const int error = errno;
    UnregisterTempName(tempSlot_);
    tempSlot_ = -1;
    tempPath_.clear();
    if (error != EEXIST || attempt == 100) RaiseInOutError(error, descriptorPath_);
  }
  unnamed_ = false;
}

void TDescriptorTarget::Commit() {
  if (committed_) return;
  // Whatever happens, the descriptor is committed or thrown away: nothing is left behind.
  committed_ = true;
  try {
    if (inPlace_) {
      CopyIntoDescriptor();
    } else {
      if (unnamed_) {
        LinkUnnamed();
        if (tempPath_.empty()) {
          if (!file_.Close()) RaiseInOutError(errno, descriptorPath_);
          return;  // named the .jad straight away
        }
      }
      Finish();
      if (!file_.Close()) RaiseInOutError(errno, descriptorPath_);
      if (!RenameFileAt(folder_->Fd(), ExtractFileName(tempPath_),
                        ExtractFileName(descriptorPath_))) {
        const int error = errno;
        // A folder that takes a new file but lets no other user's file be replaced (a sticky
        // one): an existing .jad that may be written is written in place, from the new file.
        TFileStatus jad;
        if ((error != EPERM && error != EACCES) || !GetLinkStatus(descriptorPath_, jad) ||
            !jad.exists || jad.kind != TEntryKind::File || !MayWrite(descriptorPath_))
          RaiseInOutError(error, descriptorPath_);
        file_ = TFileHandle(OpenFileAt(folder_->Fd(), ExtractFileName(tempPath_)));
        if (!file_.IsOpen()) RaiseInOutError(errno, descriptorPath_);
        CopyIntoDescriptor();
        DeleteFileAt(folder_->Fd(), ExtractFileName(tempPath_));
      }
      UnregisterTempName(tempSlot_);
      tempSlot_ = -1;
      tempPath_.clear();
    }
  } catch (...) {
    file_.Close();
    ForgetTempName();
    throw;
  }
}

void TDescriptorTarget::CopyIntoDescriptor() {
  // The old bytes, to be put back when the copy fails half-way (a full disk, say).
  std::string old;
  {
    TFileHandle in(FileOpen(descriptorPath_, fmOpenRead | fmShareDenyNone));
    if (!in.IsOpen()) RaiseInOutError(errno, descriptorPath_);
    char buffer[16 * 1024];
    for (int64_t at = 0;;) {
      errno = 0;
      int64_t n = FileRead(in.Fd(), buffer, sizeof buffer, at);
      if (n == 0 && errno != 0) RaiseInOutError(errno, descriptorPath_);
      if (n == 0) break;
      old.append(buffer, static_cast<size_t>(n));
      at += n;
      if (at > kMaxInPlaceBytes) RaiseInOutError(EFBIG, descriptorPath_);
    }
  }
  TFileHandle out(FileOpenToOverwrite(descriptorPath_));
  if (!out.IsOpen()) RaiseInOutError(errno, descriptorPath_);
  auto restore = [&](int error) {
    // Whatever the medium still takes of the old bytes goes back; the error is the copy's.
    FileTruncate(out.Fd(), 0);
    FileWrite(out.Fd(), old.data(), static_cast<int64_t>(old.size()), 0);
    out.Close();
    RaiseInOutError(error, descriptorPath_);
  };
  std::vector<char> buffer(64 * 1024);
  for (int64_t at = 0;;) {
    errno = 0;
    int64_t n = FileRead(file_.Fd(), buffer.data(), static_cast<int64_t>(buffer.size()), at);
    if (n == 0 && errno != 0) restore(errno);
    if (n == 0) break;
    if (FileWrite(out.Fd(), buffer.data(), n, at) != n) restore(errno != 0 ? errno : ENOSPC);
    at += n;
  }
  if (!out.Close()) RaiseInOutError(errno, descriptorPath_);
  file_.Close();
}

}  // namespace velmaret
