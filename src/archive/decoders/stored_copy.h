#pragma once

#include <cstdint>

#include "archive/decoders/decode_host.h"

namespace velmaret {

// Method 0: copies the entry's UncompressedSize bytes in blocks of 32768, writing each block as
// read. Returns the bytes not copied (positive when the copy stopped early).
int64_t CopyStored(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                   int crcKind);

}  // namespace velmaret
