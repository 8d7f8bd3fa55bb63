#pragma once

#include "archive/decoders/decode_host.h"

namespace velmaret {

// Method 9: decodes the whole entry (one or more deflate64 streams); true when it ended well.
bool Inflate64Entry(TDecodeHost& host, TStream32& archive, TStream32*& out,
                    const TEntryInfo& entry);

// The same, giving the decoder's status: 0 ok, 1 bad code-length repeat, -2 output write failed,
// -3 input exhausted, -4 invalid data, -5 cancelled.
int Inflate64(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry);

}  // namespace velmaret
