#pragma once

#include <cstdint>

#include "archive/streams/stream32.h"

namespace velmaret {

// What the data descriptor after an entry holds, and where the next header begins.
struct TDeferredSizes {
  uint32_t Crc32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  int64_t Next = 0;
};

// For an entry whose local header defers its CRC and sizes (flag bit 3) and whose data begins at
// dataStart: finds the end of the data (the local header's sizes when it has them; else a deflate
// stream is decoded to its end, and stored data is searched for a descriptor whose sizes match
// the distance) and reads the descriptor there, with or without its signature, in the 32- or
// 64-bit form. False when no matching descriptor is found.
bool FindDeferredSizes(TStream32& stream, int64_t dataStart, uint16_t method,
                       uint64_t localCompressed, uint64_t localUncompressed, TDeferredSizes& sizes);

// The length of the data descriptor at pos for data of the given sizes (with or without its
// signature, in the 32- or 64-bit form), or 0 when none is there: flag bit 3 alone does not make
// one.
int64_t DescriptorLengthAt(TStream32& stream, int64_t pos, uint64_t compressed,
                           uint64_t uncompressed);

}  // namespace velmaret
