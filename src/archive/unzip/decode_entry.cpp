// Decoding an entry with the decoder of its compression method.
#include "archive/decoders/byte_coded_entry.h"
#include "archive/decoders/explode.h"
#include "archive/decoders/inflate.h"
#include "archive/decoders/stored_copy.h"
#include "archive/unzip/un_zip.h"
#include "platform/ui_hooks.h"

namespace velmaret {

namespace {

constexpr uint32_t kStored = 0;
constexpr uint32_t kShrunk = 1;
constexpr uint32_t kReducedLast = 5;
constexpr uint32_t kImploded = 6;
constexpr uint32_t kDeflated = 8;
constexpr uint32_t kDeflate64 = 9;
constexpr uint32_t kAesMarker = 99;

// Bytes that encryption adds to an entry's compressed data.
uint64_t EncryptionOverhead(uint8_t kind, uint8_t aesStrength) {
  if (kind >= 1 && kind <= 3) return 4 + 4 * (aesStrength % 4) + 2 + 10;
  if (kind == 4) return 12;
  return 0;
}

}  // namespace

bool TUnZip::DecodeEntry(TStream32& stream) {
  counters_.RunningCrc32 = 0xFFFFFFFF;
  counters_.Damaged = false;
  entryWritten_ = 0;
  if (entryEnciphered_) {
    uint64_t overhead = EncryptionOverhead(dir_.EncryptionKind, dir_.Extra.AesStrength());
    entry_.CompressedSize = entry_.CompressedSize > overhead ? entry_.CompressedSize - overhead : 0;
  }
  counters_.CompressedLeft = static_cast<int64_t>(entry_.CompressedSize);
  counters_.UncompressedLeft = static_cast<int64_t>(entry_.UncompressedSize);
  uint32_t method = entry_.Method;
  if (method == kAesMarker && dir_.Extra.HasAes()) method = dir_.Extra.AesMethod();

  TStream32* out = output_;
  if (method >= kShrunk && method <= kReducedLast) {
    // These show their own E_RAISE and then write what is left of their output buffer (not
    // after a full disk); an E_RAISE of that last write is not shown and ends the entry.
    TEntryInfo entry = entry_;
    entry.Method = method;
    DecodeByteCodedEntry(*this, stream, out, entry, [](const std::string& m) { ShowMessage(m); });
    return true;
  }
  try {
    switch (method) {
      case kStored:
        counters_.CompressedLeft = CopyStored(*this, stream, out, entry_, kCrc32);
        break;
      case kImploded:
        ExplodeEntry(*this, stream, out, entry_);
        break;
      case kDeflated:
        if (!inflater_) inflater_ = std::make_unique<TInflater>();
        InflateEntry(*this, stream, out, entry_, -15, false, inflater_.get());
        break;
      case kDeflate64:
        InflateEntry(*this, stream, out, entry_, -15, true);
        break;
      default:
        // Tokenized (7), and methods 10 and above (99 without its AES block): no decoder.
        ReportError(currentFile_, "", currentVolumeName_, kUnsupportedMethod);
        return false;
    }
  } catch (const E_RAISE& e) {
    ShowMessage(e.what());
  }
  return true;
}

}  // namespace velmaret
