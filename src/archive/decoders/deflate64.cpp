// Placeholder until the deflate64 decoder lands.
#include "archive/decoders/deflate64.h"

namespace velmaret {

bool Inflate64Entry(TDecodeHost&, TStream32&, TStream32*&, const TEntryInfo&) { return false; }

}  // namespace velmaret
