#pragma once

#include <cstddef>
#include <cstdint>

namespace velmaret {

// Runs the CRC-32 of the ZIP format (reflected polynomial 0xEDB88320) over count bytes, on the
// register as decoders keep it: started at 0xFFFFFFFF and never inverted here (the stored CRC is
// the register xor 0xFFFFFFFF). The work is zlib's crc32().
uint32_t UpdateCrc32Register(uint32_t reg, const uint8_t* data, size_t count);

}  // namespace velmaret
