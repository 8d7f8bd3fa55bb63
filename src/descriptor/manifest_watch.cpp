#include "descriptor/manifest_watch.h"

#include <string_view>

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
  std::string_view rest(fileName);
  if (rest.substr(0, folder_.size()) == folder_) {
    rest.remove_prefix(folder_.size());
  } else if (rest.size() >= 2 && rest[1] == ':') {
    rest.remove_prefix(2);  // a stored name's drive prefix, dropped as the output path drops it
  }
  // A stored name comes out below the folder without its empty, "." and ".." parts.
  std::string name;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != "." && part != "..") {
      if (!name.empty()) name += '/';
      name.append(part);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return SameTextAscii(name, "META-INF/MANIFEST.MF");
}

void TManifestWatch::Note(const std::string& fileName, int32_t code) {
  if (failedCode_ == 0 && IsManifest(fileName)) failedCode_ = code;
}

}  // namespace velmaret
