#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/decoders/byte_coded_entry.h"
#include "byte_coded_support.h"

namespace velmaret::test {

// One entry decoded through DecodeByteCodedEntry with a memory host; set up host first.
struct DecodeRun {
  MemoryDecodeHost host;
  std::vector<std::string> shown;  // messages handed to showRaised
  ByteVector output;

  // Decodes; an E_RAISE of the last flush is kept in finalRaise.
  const ByteVector& Run(uint32_t method, const ByteVector& compressed, uint64_t size) {
    TEntryInfo entry;
    entry.Method = method;
    entry.CompressedSize = compressed.size();
    entry.UncompressedSize = size;
    host.counters.CompressedLeft = static_cast<int64_t>(compressed.size());
    host.counters.UncompressedLeft = static_cast<int64_t>(size);
    host.counters.TotalUncompressed = static_cast<int64_t>(size);
    host.counters.RunRemaining = static_cast<int64_t>(size);
    TMemoryStream32 archive(compressed);
    TMemoryStream32 sink;
    TStream32* out = &sink;
    try {
      DecodeByteCodedEntry(host, archive, out, entry,
                           [this](const std::string& m) { shown.push_back(m); });
    } catch (const E_RAISE& e) {
      finalRaise = e.Message();
    }
    output = sink.Bytes();
    return output;
  }
  std::string finalRaise;
};

inline ByteVector B(const std::string& s) { return ByteVector(s.begin(), s.end()); }

}  // namespace velmaret::test
