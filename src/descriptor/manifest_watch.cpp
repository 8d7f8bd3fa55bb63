#include "descriptor/manifest_watch.h"

#include "archive/component/output_path.h"
#include "archive/error_codes.h"
#include "platform/paths.h"

namespace velmaret {

TManifestWatch::TManifestWatch(TUnJar& unJar, std::string folder)
    : unJar_(unJar),
      folder_(std::move(folder)),
      previousOnError_(unJar.OnError),
      previousOnEnd_(unJar.OnEnd) {
  unJar_.OnError = [this](TZipCommon* sender, const std::string& fileName,
                          const std::string& extendedMsg, const std::string& volumeId,
                          int32_t code) {
    Note(fileName, code);
    if (previousOnError_) previousOnError_(sender, fileName, extendedMsg, volumeId, code);
  };
  unJar_.OnEnd = [this](TZipCommon* sender, const std::string& fileName, bool crcPass) {
    if (!crcPass) Note(fileName, kCrcCheckFailed);
    if (previousOnEnd_) {
      previousOnEnd_(sender, fileName, crcPass);
    } else if (!crcPass) {
      // Without an OnEnd handler the component reports a failed check as an error; keep that.
      unJar_.ReportError(fileName, "", unJar_.ArchiveFile(), kCrcCheckFailed);
    }
  };
}

TManifestWatch::~TManifestWatch() {
  unJar_.OnError = previousOnError_;
  unJar_.OnEnd = previousOnEnd_;
}

bool TManifestWatch::IsManifest(const std::string& fileName) const {
  // An output path below the folder, or a stored name, which comes out below it tidied.
  bool below = fileName.compare(0, folder_.size(), folder_) == 0;
  return SameTextAscii(SafeRelativeName(below ? fileName.substr(folder_.size()) : fileName),
                       "META-INF/MANIFEST.MF");
}

void TManifestWatch::Note(const std::string& fileName, int32_t code) {
  if (failedCode_ == 0 && IsManifest(fileName)) failedCode_ = code;
}

}  // namespace velmaret
