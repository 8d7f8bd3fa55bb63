#include "archive/records/zip_records.h"

namespace velmaret {

TSignatureCheck CheckSignature(uint32_t value, TSignatureKind kind) {
  uint8_t second = static_cast<uint8_t>(value >> 8);
  if ((value & 0xFF) != 0x50) return {};
  uint16_t tail = static_cast<uint16_t>(value >> 16);
  switch (kind) {
    case TSignatureKind::Local:
      if (tail == 0x0403 && second >= 0x4B && second <= 0x4E)
        return {THeaderType::htLocal, second == 0x4C || second == 0x4E};
      break;
    case TSignatureKind::Central:
      if (tail == 0x0201 && second >= 0x4B && second <= 0x4E)
        return {THeaderType::htCentral, second == 0x4C || second == 0x4E};
      break;
    case TSignatureKind::End:
      if (tail == 0x0605 && (second == 0x4B || second == 0x4C || second == 0x5B || second == 0x5C))
        return {THeaderType::htEnding, second == 0x4C || second == 0x5C};
      break;
  }
  return {};
}

}  // namespace velmaret
