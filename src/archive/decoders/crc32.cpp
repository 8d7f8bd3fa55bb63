#include "archive/decoders/crc32.h"

#include <isa-l/crc.h>

namespace velmaret {

uint32_t UpdateCrc32Register(uint32_t reg, const uint8_t* data, size_t count) {
  // ISA-L's reflected CRC-32 (the gzip and ZIP one) inverts on entry and on exit, like zlib's
  // crc32(); the register here is kept without inversion.
  return count == 0 ? reg : ~crc32_gzip_refl(~reg, data, count);
}

}  // namespace velmaret
