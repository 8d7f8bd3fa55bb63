#pragma once

#include <cstdint>
#include <string>

#include "archive/unzip/un_zip.h"

namespace velmaret {

// Watches the component's reports while it takes out the manifest, and remembers the first one
// that says the manifest failed: an error report about it, or an end check that did not pass.
// Hooks OnError and OnEnd for its lifetime and puts back what was there; the handlers that were
// there still get every call they would have got.
class TManifestWatch {
 public:
  explicit TManifestWatch(TUnJar& unJar);
  ~TManifestWatch();
  TManifestWatch(const TManifestWatch&) = delete;
  TManifestWatch& operator=(const TManifestWatch&) = delete;

  // An entry's output was opened; until its end check, every report is about it.
  void EntryOpened(bool isManifest);

  bool Failed() const { return failedCode_ != 0; }
  // Raises E_RAISE with the first failure report's message.
  [[noreturn]] void RaiseFailure() const;

 private:
  // Whether a report names the manifest: the open entry's own, or else a stored name (an entry
  // that got no output is reported by its stored name) that comes out as META-INF/MANIFEST.MF,
  // ASCII case ignored.
  bool IsManifest(const std::string& fileName) const;
  void Note(const std::string& fileName, int32_t code);

  TUnJar& unJar_;
  TOnError previousOnError_;
  TOnEnd previousOnEnd_;
  bool entryOpen_ = false;
  bool openEntryIsManifest_ = false;
  int32_t failedCode_ = 0;
};

}  // namespace velmaret
