#include "archive/decoders/crc32.h"

#include <zlib.h>

namespace velmaret {

uint32_t UpdateCrc32Register(uint32_t reg, const uint8_t* data, size_t count) {
  // zlib's crc32() inverts on entry and on exit; the register here is kept without inversion.
  uLong crc = ~reg & 0xFFFFFFFFu;
  while (count > 0) {
    uInt piece = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
    crc = crc32(crc, data, piece);
    data += piece;
    count -= piece;
  }
  return ~static_cast<uint32_t>(crc);
}

}  // namespace velmaret
