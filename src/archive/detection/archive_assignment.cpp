// Assigning ArchiveFile or ArcType: the file is opened and detection runs on it, reusing what
// the last operation over the same unchanged file read.
#include "archive/component/zip_common.h"
#include "platform/file_system.h"

namespace velmaret {

void TZipCommon::SetArchiveFile(const std::string& value) {
  // A file that opens exists: only a failed open needs a look at what the name stands for.
  const std::unique_ptr<TFileStream32> stream =
      archiveSource_.Open(value, fmOpenRead | fmShareDenyNone);
  if (stream->Handle() < 0) {
    arcType_ = TArcType::atNA;
    if (FileExists(value))
      archiveFile_ = value;
    else
      archiveFile_.clear();
    return;
  }
  archiveFile_ = value;
  arcType_ = DetectArcType(stream.get());
  archiveSource_.Keep(*stream);
  if (IsRecognised(arcType_)) PrepareVolumeNaming();
}

void TZipCommon::SetArcType(TArcType) {
  if (archiveFile_.empty()) return;
  const std::unique_ptr<TFileStream32> stream =
      archiveSource_.Open(archiveFile_, fmOpenRead | fmShareDenyWrite);
  if (stream->Handle() < 0) {
    arcType_ = TArcType::atFileOpenErr;
    return;
  }
  arcType_ = DetectArcType(stream.get());
  archiveSource_.Keep(*stream);
}

}  // namespace velmaret
