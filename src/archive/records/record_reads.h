#pragma once

#include <cstdint>

#include "archive/records/zip_records.h"
#include "archive/streams/stream32.h"

namespace velmaret {

// Reads a record at pos, cleared first; the number of bytes read (0 when pos cannot be reached).
template <size_t N>
int64_t ReadRecordAt(TStream32& stream, int64_t pos, TRecord<N>& record) {
  record.Clear();
  return ReadAt(stream, pos, record.data(), static_cast<int64_t>(N));
}

// Reads the 30 bytes at pos into header; true when they are a whole local header.
inline bool ReadLocalHeader(TStream32& stream, int64_t pos, TLocalHeader& header) {
  return ReadRecordAt(stream, pos, header) == TLocalHeader::kSize && IsLocalHeader(header);
}

}  // namespace velmaret
