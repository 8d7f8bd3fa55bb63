#pragma once

#include "archive/decoders/decode_host.h"

namespace velmaret {

// Method 9: decodes the whole entry (one or more deflate64 streams); true when it ended well.
bool Inflate64Entry(TDecodeHost& host, TStream32& archive, TStream32*& out,
                    const TEntryInfo& entry);

}  // namespace velmaret
