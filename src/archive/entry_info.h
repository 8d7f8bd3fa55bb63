#pragma once

#include <cstdint>

namespace velmaret {

// The entry being decoded.
struct TEntryInfo {
  uint16_t Flags = 0;
  uint32_t Method = 0;
  uint64_t CompressedSize = 0;    // high part (bits 32..47) from the extra field
  uint64_t UncompressedSize = 0;  // likewise
  uint64_t ArchiveTotal = 0;      // the run's total uncompressed size
};

}  // namespace velmaret
