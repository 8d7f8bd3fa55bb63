// Placeholder until the stored copy lands.
#include "archive/decoders/stored_copy.h"

namespace velmaret {

int64_t CopyStored(TDecodeHost&, TStream32&, TStream32*&, const TEntryInfo& entry, int) {
  return static_cast<int64_t>(entry.UncompressedSize);
}

}  // namespace velmaret
