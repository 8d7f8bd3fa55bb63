#pragma once

#include "archive/custom_dclass.h"

namespace velmaret {

// Publishes ExcludeSpec and OnExcludeFile; no behaviour of its own.
class TUnBase : public TCustomDClass {
 public:
  using TCustomDClass::TCustomDClass;
};

// The ZIP format: reads the directory (or scans the local headers), selects and extracts entries.
class TUnZip : public TUnBase {
 public:
  explicit TUnZip(TComponent* owner);

 protected:
  void ProcessArchive(TStream32* stream) override;
};

// A JAR is read exactly as a ZIP archive; the JAR types come from detection.
class TUnJar : public TUnZip {
 public:
  using TUnZip::TUnZip;
};

}  // namespace velmaret
