// Placeholder until archive type detection lands: nothing is recognised.
#include "archive/zip_common.h"

namespace velmaret {

TArcType TZipCommon::DetectArcType(TStream32* stream) {
  if (!stream) return TArcType::atNA;
  archiveSize_ = stream->Size();
  return TArcType::atNA;
}

int64_t TZipCommon::LocateDirectory(TStream32&) { return 0; }

void TZipCommon::PrepareVolumeNaming() { volumeCounter_ = 0; }

}  // namespace velmaret
