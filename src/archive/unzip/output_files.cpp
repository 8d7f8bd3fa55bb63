// The output file of an entry: its folders, creation, date, closing and attributes.
#include <cerrno>
#include <cstring>

#include "archive/unzip/un_zip.h"
#include "platform/dos_time.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

bool TUnZip::ForceFolders(const std::string& path) { return ForceDirectories(path); }

bool TUnZip::BelowExtractDir(const std::string& path) const {
  const std::string& root = extractDir_;
  return !root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0;
}

std::string TUnZip::OutputErrorText() const {
  if (outputError_ == 0) return "";
  // Nothing below ExtractDir is opened through a link: ELOOP means one was in the way.
  if (outputError_ == ELOOP) return "a symbolic link is in the way";
  if (outputError_ == EBUSY) return "it is the archive being read";
  return std::strerror(outputError_);
}

bool TUnZip::MakeStoredFolder(const std::string& path) {
  outputError_ = 0;
  if (!FitsPathLimits(path)) {
    outputError_ = ENAMETOOLONG;
    return false;
  }
  if (!BelowExtractDir(path)) return ForceFolders(path);
  const std::string_view relative = std::string_view(path).substr(extractDir_.size());
  if (folders_.Folder(extractDir_, relative, true) >= 0) return true;
  outputError_ = errno;
  return false;
}

bool TUnZip::OpenOutputFile(const std::string& path, TStream32& archive) {
  outputError_ = 0;
  if (entryEnciphered_ && skipEncrypted_) return true;
  if (path.empty()) return false;
  if (entryOutput_) {
    output_ = entryOutput_->OpenEntry(path, dir_.StoredName);
    return output_ != nullptr;
  }
  // A name the platform cannot hold is refused rather than cut to one it can.
  if (!FitsPathLimits(path)) {
    outputError_ = ENAMETOOLONG;
    return false;
  }
  // Without mandatory sharing nothing else keeps an entry from replacing the archive being read.
  TFileIdentity archiveIdentity;
  const TFileIdentity* keep = nullptr;
  if (auto* file = dynamic_cast<TFileStream32*>(&archive); file && file->Identity().size >= 0) {
    keep = &file->Identity();
  } else if (auto* handle = dynamic_cast<THandleStream32*>(&archive);
             handle && GetHandleIdentity(handle->Handle(), archiveIdentity)) {
    keep = &archiveIdentity;
  }
  int fd;
  if (BelowExtractDir(path)) {
    // Below ExtractDir every folder is reached through the handle of the one above it, so no
    // folder can be swapped for a link between one entry and the next.
    const size_t slash = path.rfind('/');
    const std::string_view folder =
        std::string_view(path).substr(extractDir_.size(), slash + 1 - extractDir_.size());
    const int folderHandle = folders_.Folder(extractDir_, folder, true);
    fd = folderHandle < 0 ? -1 : ReplaceFileAt(folderHandle, path.c_str() + slash + 1, false, keep);
  } else {
    // A name that the caller's own events gave, elsewhere: taken as named.
    TFileIdentity named;
    if (keep && GetFileIdentity(path, named) && named.device == keep->device &&
        named.inode == keep->inode) {
      outputError_ = EBUSY;
      return false;
    }
    ForceFolders(ExtractFilePath(path));
    // A file in the way is replaced, never written through: it may be a link planted there.
    fd = FileReplace(path);
  }
  if (fd < 0) {
    outputError_ = errno;
    return false;
  }
  outputFile_ = std::make_unique<TOutputFile>(fd);
  output_ = outputFile_.get();
  return true;
}

void TUnZip::CloseOutputFile(const std::string& path, uint32_t attributes, uint32_t dosDateTime) {
  if (!output_) return;
  if (entryOutput_ && !outputFile_) {
    TStream32& stream = *output_;
    output_ = nullptr;
    if (!entryOutput_->CloseEntry(stream))
      ReportError(path, "", currentVolumeName_, kErrorClosingFile);
    return;
  }
  uint32_t when = dosDateTime;
  if (dateAttribute_ == TDateAttribute::daSysDate) when = CurrentDosDateTime();
  if (dateAttribute_ == TDateAttribute::daMaxFileDate)
    when = static_cast<uint32_t>(dir_.MaxDateTime);
  FileSetDate(outputFile_->Handle(), when);
  // The attributes go to the open file, not to whatever its name may lead to once it is closed.
  if (restoreFileAttr_ && attributes != faArchive) FileSetAttr(outputFile_->Handle(), attributes);
  bool closed = outputFile_->Close();
  outputFile_.reset();
  output_ = nullptr;
  if (!closed) ReportError(path, "", currentVolumeName_, kErrorClosingFile);
}

}  // namespace velmaret
