// The end check of an entry, and skipping an entry that is not decoded.
#include <cstdint>

#include "archive/un_zip.h"

namespace velmaret {

bool TUnZip::EndEntry(uint32_t expectedCrc) {
  bool passed = !cancel_ && CrcMatches(expectedCrc, counters_.RunningCrc32);
  if (OnEnd)
    OnEnd(this, currentFile_, passed);
  else if (!passed)
    ReportError(currentFile_, "", currentVolumeName_, kCrcCheckFailed);
  return passed;
}

void TUnZip::SkipEntry() {
  auto size = static_cast<int64_t>(entry_.UncompressedSize);
  if (__builtin_sub_overflow(counters_.RunRemaining, size, &counters_.RunRemaining))
    counters_.RunRemaining = INT64_MIN;
  ReportProgress(counters_.TotalUncompressed, size, size);
}

}  // namespace velmaret
