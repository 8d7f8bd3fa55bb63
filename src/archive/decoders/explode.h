#pragma once

#include "archive/decoders/decode_host.h"

namespace velmaret {

// Method 6: decodes an imploded entry (4 or 8 KiB dictionary by flag bit 1, with or without a
// literal tree by flag bit 2); true when it ended well.
bool ExplodeEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry);

// The same, giving the decoder's status: 0 ok, -2 output write failed, -3 input exhausted, -4
// invalid data (a bad tree description, an incomplete tree, an invalid code), -5 cancelled.
int Explode(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry);

}  // namespace velmaret
