#pragma once

#include <cstdint>
#include <string>

#include "archive/unzip/un_zip.h"

namespace velmaret {

// Watches the component's reports while it extracts the manifest into folder, and remembers the
// first one that says the manifest failed: an error report about the manifest's output file, or
// an end check that did not pass. Hooks OnError and OnEnd for its lifetime and puts back what was
// there; the handlers that were there still get every call they would have got.
class TManifestWatch {
 public:
  TManifestWatch(TUnJar& unJar, std::string folder);
  ~TManifestWatch();
  TManifestWatch(const TManifestWatch&) = delete;
  TManifestWatch& operator=(const TManifestWatch&) = delete;

  bool Failed() const { return failedCode_ != 0; }
  // The code of the first failure report.
  int32_t FailedCode() const { return failedCode_; }
  // True when a name the component reports stands for the extracted manifest: its output path
  // below folder, or (for an entry that got no file) its stored name; ASCII case ignored.
  bool IsManifest(const std::string& fileName) const;

 private:
  void Note(const std::string& fileName, int32_t code);

  TUnJar& unJar_;
  std::string folder_;
  TOnError previousOnError_;
  TOnEnd previousOnEnd_;
  int32_t failedCode_ = 0;
};

}  // namespace velmaret
