// The start of an entry: the caller's events and the overwrite rules.
#include "archive/un_zip.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

bool TUnZip::BeginEntry(bool isDirectory) {
  if (isDirectory) return true;
  TClockPause pause(clock_);
  bool extract = true;
  if (OnBegin) {
    if (OnRenameFile) {
      std::string newName = currentFile_;
      OnRenameFile(this, currentFile_, newName);
      if (!newName.empty()) {
        ForceFolders(ExtractFilePath(newName));
        currentFile_ = newName;
      }
    }
    OnBegin(this, currentFile_, extractedCount_ + 1, extract);
  }
  if (cancel_ || !extract) return false;

  if (!confirmOverwrites_) {
    if (overwriteMode_ != TOverwriteMode::omOverwrite) return false;
    ++extractedCount_;
    return true;
  }

  overwriteMode_ = TOverwriteMode::omOverwrite;
  if (FileExists(currentFile_)) {
    if (OnFileExists) {
      for (;;) {
        std::string newName;
        OnFileExists(this, currentFile_, newName, overwriteMode_);
        if (newName.empty()) newName = currentFile_;
        ForceFolders(ExtractFilePath(newName));
        if (overwriteMode_ == TOverwriteMode::omOverwrite) {
          if (SameTextAscii(newName, currentFile_)) break;
          currentFile_ = newName;
        }
        if (cancel_ || overwriteMode_ == TOverwriteMode::omSkip || !FileExists(currentFile_)) break;
      }
      if (!cancel_ && overwriteMode_ != TOverwriteMode::omSkip) {
        int32_t attr = FileGetAttr(currentFile_);
        if (attr != -1 && (attr & faReadOnly)) {
          if (attr & (faSysFile | faDirectory)) {
            ReportError(currentFile_, "", currentVolumeName_, kErrorWritingFile);
            return false;
          }
          FileSetNormal(currentFile_);
        }
      }
    } else {
      ReportError(currentFile_, "OnFileExists", currentVolumeName_, kEventNotAssigned);
      overwriteMode_ = TOverwriteMode::omSkip;
    }
  }
  if (cancel_ || overwriteMode_ != TOverwriteMode::omOverwrite || currentFile_.empty())
    return false;
  ++extractedCount_;
  return true;
}

}  // namespace velmaret
