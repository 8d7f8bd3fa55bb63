// Decoding an entry with the decoder of its compression method.
#include "archive/decoders/inflate.h"
#include "archive/decoders/stored_copy.h"
#include "archive/un_zip.h"
#include "platform/ui_hooks.h"

namespace velmaret {

namespace {

constexpr uint32_t kStored = 0;
constexpr uint32_t kDeflated = 8;
constexpr uint32_t kAesMarker = 99;

// Bytes that encryption adds to an entry's compressed data.
uint64_t EncryptionOverhead(uint8_t kind, uint8_t aesStrength) {
  if (kind >= 1 && kind <= 3) return 4 + 4 * (aesStrength % 4) + 2 + 10;
  if (kind == 4) return 12;
  return 0;
}

}  // namespace

void TUnZip::DecodeEntry(TStream32& stream) {
  counters_.RunningCrc32 = 0xFFFFFFFF;
  if (entryEnciphered_) {
    uint64_t overhead = EncryptionOverhead(dir_.EncryptionKind, dir_.Extra.AesStrength());
    entry_.CompressedSize = entry_.CompressedSize > overhead ? entry_.CompressedSize - overhead : 0;
  }
  counters_.CompressedLeft = static_cast<int64_t>(entry_.CompressedSize);
  counters_.UncompressedLeft = static_cast<int64_t>(entry_.UncompressedSize);
  uint32_t method = entry_.Method;
  if (method == kAesMarker && dir_.Extra.HasAes()) method = dir_.Extra.AesMethod();

  TStream32* out = output_.get();
  try {
    switch (method) {
      case kStored:
        counters_.CompressedLeft = CopyStored(*this, stream, out, entry_, kCrc32);
        break;
      case kDeflated:
        InflateEntry(*this, stream, out, entry_, -15, false);
        break;
      default:
        // Shrunk (1), reduced (2..5), imploded (6) and deflate64 (9) have no decoder yet.
        ReportError(currentFile_, "", currentVolumeName_, kUnsupportedMethod);
        break;
    }
  } catch (const E_RAISE& e) {
    ShowMessage(e.what());
  }
}

}  // namespace velmaret
