#pragma once

#include <optional>

#include "archive/decoders/decode_host.h"
#include "archive/decoders/inflater.h"

namespace velmaret {

// Decoded bytes are written in chunks of up to this size.
constexpr int64_t kInflateChunk = 262144;

// Methods 8 and 9: with deflate64Mode the entry goes to Inflate64Entry; otherwise zlib's raw
// inflate (windowBits -15) decodes it chunk by chunk, on inflater when one is given (started
// afresh for the entry) or on one of its own. Given the CRC that the entry's end check expects,
// ISA-L decodes it first, and zlib only what ISA-L did not finish cleanly, with the same bytes,
// reports, counters and progress as zlib alone.
void InflateEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                  int windowBits, bool deflate64Mode, TInflater* inflater = nullptr,
                  std::optional<uint32_t> expectedCrc = std::nullopt);

}  // namespace velmaret
