// The output file of an entry: its folders, creation, date, closing and attributes.
#include "archive/unzip/un_zip.h"
#include "platform/dos_time.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

bool TUnZip::ForceFolders(const std::string& path) { return ForceDirectories(path); }

bool TUnZip::PassesThroughLink(const std::string& path) {
  const std::string& root = extractDir_;
  if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0)
    return false;
  // The folders of the previous output were checked already; entries of one folder follow one
  // another, so mostly only the last part needs a look.
  size_t from = root.size();
  size_t folderEnd = path.rfind('/');
  if (folderEnd != std::string::npos && folderEnd + 1 == checkedFolder_.size() &&
      path.compare(0, checkedFolder_.size(), checkedFolder_) == 0)
    from = checkedFolder_.size();
  for (size_t i = from; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (IsSymbolicLink(path.substr(0, i))) return true;
  }
  if (folderEnd != std::string::npos) checkedFolder_.assign(path, 0, folderEnd + 1);
  return false;
}

bool TUnZip::OpenOutputFile(const std::string& path, TStream32& archive) {
  if (entryEnciphered_ && skipEncrypted_) return true;
  if (path.empty()) return false;
  if (entryOutput_) {
    output_ = entryOutput_->OpenEntry(path, dir_.StoredName);
    return output_ != nullptr;
  }
  // A name the platform cannot hold is refused rather than cut to one it can.
  if (!FitsPathLimits(path) || PassesThroughLink(path)) return false;
  // Without mandatory sharing nothing else keeps an entry from replacing the archive being read.
  auto* archiveFile = dynamic_cast<THandleStream32*>(&archive);
  if (archiveFile && IsSameFile(path, archiveFile->Handle())) return false;
  ForceFolders(ExtractFilePath(path));
  // A file in the way is replaced, never written through: it may be a link planted there.
  int handle = FileReplace(path);
  if (handle < 0) return false;
  outputFile_ = std::make_unique<TOutputFile>(handle);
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
