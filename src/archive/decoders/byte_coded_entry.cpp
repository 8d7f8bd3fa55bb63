#include "archive/decoders/byte_coded_entry.h"

#include <memory>
#include <new>

#include "archive/decoders/byte_layer.h"
#include "archive/decoders/unreduce.h"
#include "archive/decoders/unshrink.h"
#include "archive/error_codes.h"

namespace velmaret {

namespace {

void RunDecoder(TByteLayer& layer, uint32_t method) {
  if (method == 1) {
    auto decoder = std::make_unique<TUnshrinkDecoder>();
    decoder->UnshrinkEntry(layer);
  } else if (method >= 2 && method <= 5) {
    auto decoder = std::make_unique<TUnreduceDecoder>();
    decoder->UnreduceEntry(layer);
  }
}

}  // namespace

void DecodeByteCodedEntry(TDecodeHost& host, TStream32& archive, TStream32*& out,
                          const TEntryInfo& entry,
                          const std::function<void(const std::string&)>& showRaised) {
  // Memory that cannot be had ends the entry and the run (std::bad_alloc leaves).
  auto layer = std::make_unique<TByteLayer>(host, archive, out, entry);
  try {
    RunDecoder(*layer, entry.Method);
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
