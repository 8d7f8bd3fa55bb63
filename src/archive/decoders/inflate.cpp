// Placeholder until the inflate decoder lands.
#include "archive/decoders/inflate.h"

namespace velmaret {

void InflateEntry(TDecodeHost&, TStream32&, TStream32*&, const TEntryInfo&, int, bool) {}

}  // namespace velmaret
