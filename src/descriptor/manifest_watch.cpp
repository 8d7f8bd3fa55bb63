/*
 * Puts its own handlers in front of the component's OnError and OnEnd and keeps the first failure
 * code that concerns the manifest. EntryOpened says whose reports follow until OnEnd closes the
 * entry; between entries a report is matched by its file name. The code outlives the run, so
 * RaiseFailure can turn it into an exception afterwards.
 */
#include "descriptor/manifest_watch.h"

#include "archive/component/output_path.h"
#include "archive/error_codes.h"
#include "platform/paths.h"

namespace velmaret {

// The new handlers capture this, so the object must outlive every run that may call them.
TManifestWatch::TManifestWatch(TUnJar& unJar)
    : unJar_(unJar), previousOnError_(unJar.OnError), previousOnEnd_(unJar.OnEnd) {
  unJar_.OnError = [this](TZipCommon* sender, const std::string& fileName,
                          const std::string& extendedMsg, const std::string& volumeId,
                          int32_t code) {
    Note(fileName, code);
    if (previousOnError_) previousOnError_(sender, fileName, extendedMsg, volumeId, code);
  };
  unJar_.OnEnd = [this](TZipCommon* sender, const std::string& fileName, bool crcPass) {
    // Noted while entryOpen_ still holds; once it is cleared, IsManifest would judge by the name
    // instead.
    if (!crcPass) Note(fileName, kCrcCheckFailed);
    entryOpen_ = false;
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

void TManifestWatch::EntryOpened(bool isManifest) {
  entryOpen_ = true;
  openEntryIsManifest_ = isManifest;
}

// Ask Failed() first: without a failure this still raises, with code 0.
void TManifestWatch::RaiseFailure() const {
  std::string message = ErrorMessage(failedCode_);
  throw E_RAISE(failedCode_, message.empty() ? "Error " + std::to_string(failedCode_) : message);
}

bool TManifestWatch::IsManifest(const std::string& fileName) const {
  if (entryOpen_) return openEntryIsManifest_;
  return SameTextAscii(SafeRelativeName(fileName), "META-INF/MANIFEST.MF");
}

void TManifestWatch::Note(const std::string& fileName, int32_t code) {
  if (failedCode_ == 0 && IsManifest(fileName)) failedCode_ = code;
}

}  // namespace velmaret
