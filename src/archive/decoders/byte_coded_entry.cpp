#include "archive/decoders/byte_coded_entry.h"

#include <memory>
#include <new>

#include "archive/decoders/byte_layer.h"
#include "archive/decoders/unreduce.h"
#include "archive/decoders/unshrink.h"
#include "archive/error_codes.h"

namespace velmaret {

namespace {

void RunDecoder(TByteLayer& layer, uint32_t method, TUnshrinkDecoder* unshrink) {
  if (method == 1) {
    if (unshrink) return unshrink->UnshrinkEntry(layer);
    std::unique_ptr<TUnshrinkDecoder> decoder(new (std::nothrow) TUnshrinkDecoder);
    if (decoder) decoder->UnshrinkEntry(layer);
  } else if (method >= 2 && method <= 5) {
    std::unique_ptr<TUnreduceDecoder> decoder(new (std::nothrow) TUnreduceDecoder);
    if (decoder) decoder->UnreduceEntry(layer);
  }
}

}  // namespace

void DecodeByteCodedEntry(TDecodeHost& host, TStream32& archive, TStream32*& out,
                          const TEntryInfo& entry,
                          const std::function<void(const std::string&)>& showRaised,
                          TUnshrinkDecoder* unshrink) {
  std::unique_ptr<TByteLayer> layer;
  try {
    layer = std::make_unique<TByteLayer>(host, archive, out, entry);
  } catch (const std::bad_alloc&) {
    return;
  }
  try {
    RunDecoder(*layer, entry.Method, unshrink);
  } catch (const E_RAISE& e) {
    if (showRaised) showRaised(e.Message());
    // After a full disk nothing more is written: the buffer in hand is dropped, and the full
    // disk stays reported once.
    if (e.Code == kDiskFull) return;
  } catch (...) {
    layer->FlushOutput();
    throw;
  }
  layer->FlushOutput();
}

}  // namespace velmaret
