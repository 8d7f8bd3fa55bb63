#pragma once

// The decode host of the unshrink and unreduce fuzz targets: memory in, memory out, with the
// decoder's promises checked as it goes (never more output than the declared size).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/decoders/byte_coded_entry.h"
#include "archive/error_codes.h"

namespace velmaret::fuzz {

class FuzzDecodeHost : public TDecodeHost {
 public:
  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool, int, int64_t count) override {
    if (count <= 0 || count > 32768) std::abort();
    return stream.Read(buffer, count);
  }
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool, int, int64_t count,
                     bool) override {
    if (count <= 0 || count > 32768) std::abort();
    if (failNextWrite) {
      failNextWrite = false;
      return 0;
    }
    return out->Write(buffer, count);
  }
  void ReportProgress(int64_t, int64_t, int64_t) override {
    if (cancelOnProgress) cancel = true;
  }
  void ProcessMessages() override {}
  bool Cancel() const override { return cancel; }
  void RaiseDecodeError(int32_t code) override {
    if (code != kBadBlock && code != kStackOverflow && code != kErrorWritingFile) std::abort();
    if (!cancel) throw E_RAISE(code, ErrorMessage(code));
  }
  TDecodeCounters& Counters() override { return counters; }

  TDecodeCounters counters;
  bool cancel = false;
  bool cancelOnProgress = false;
  bool failNextWrite = false;
};

// Input: byte 0 = options (bits 0-1 method choice, bit 4 cancel at the first progress, bit 5
// the first write fails), bytes 1-3 = uncompressed size (little-endian, 20 bits), the rest = the
// entry's compressed data.
inline void RunByteCodedEntry(const uint8_t* data, size_t size, uint32_t method) {
  if (size < 4) return;
  FuzzDecodeHost host;
  host.cancelOnProgress = (data[0] & 0x10) != 0;
  host.failNextWrite = (data[0] & 0x20) != 0;
  TEntryInfo entry;
  entry.Method = method;
  entry.UncompressedSize = data[1] | (data[2] << 8) | (uint32_t{data[3] & 0x0Fu} << 16);
  entry.CompressedSize = size - 4;
  host.counters.CompressedLeft = static_cast<int64_t>(entry.CompressedSize);
  host.counters.UncompressedLeft = static_cast<int64_t>(entry.UncompressedSize);
  TMemoryStream32 archive(std::vector<uint8_t>(data + 4, data + size));
  TMemoryStream32 sink;
  TStream32* out = &sink;
  try {
    DecodeByteCodedEntry(host, archive, out, entry, [](const std::string&) {});
  } catch (const E_RAISE&) {
  }
  if (sink.Bytes().size() > entry.UncompressedSize) std::abort();
  if (host.counters.CompressedLeft < 0) std::abort();
}

}  // namespace velmaret::fuzz
