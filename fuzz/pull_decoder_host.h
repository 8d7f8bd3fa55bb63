#pragma once

// A decode host for the decoder fuzz targets: reads the entry from memory and writes to a
// memory stream, checking that no decoder writes past the entry's declared size.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/decoders/decode_host.h"
#include "archive/error_codes.h"
#include "archive/streams/stream32.h"

namespace velmaret::fuzz {

class TFuzzHost : public TDecodeHost {
 public:
  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool, int, int64_t count) override {
    return count == 0 ? 0 : stream.Read(buffer, count);
  }
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool, int, int64_t count,
                     bool updateCrc) override {
    written += count;
    if (written > limit) std::abort();  // output beyond the declared size
    const int64_t n = out->Write(buffer, count);
    if (updateCrc && n > 0)
      counters.RunningCrc32 = static_cast<uint32_t>(
          crc32(counters.RunningCrc32 ^ 0xFFFFFFFFu, buffer, static_cast<uInt>(n)) ^ 0xFFFFFFFFu);
    return n;
  }
  void ReportProgress(int64_t, int64_t, int64_t) override {}
  void ProcessMessages() override {}
  bool Cancel() const override { return false; }
  void RaiseDecodeError(int32_t code) override { throw E_RAISE(code, ErrorMessage(code)); }
  TDecodeCounters& Counters() override { return counters; }

  TDecodeCounters counters;
  int64_t written = 0;
  int64_t limit = 0;
};

// Takes the entry's flags and sizes from the first five bytes of the input; the rest is the
// compressed data. The declared compressed size is the data's size, or a little more or less.
template <typename Decoder>
void DecodeFuzzInput(const uint8_t* data, size_t size, Decoder decoder) {
  if (size < 5) return;
  TEntryInfo entry;
  entry.Flags = data[0] & 0x07;
  entry.UncompressedSize = (static_cast<uint64_t>(data[1]) | data[2] << 8 | (data[3] & 0x0F) << 16);
  const int delta = static_cast<int8_t>(data[4]) / 32;  // -4 .. 3
  std::vector<uint8_t> bytes(data + 5, data + size);
  const int64_t compressed = static_cast<int64_t>(bytes.size()) + delta;
  entry.CompressedSize = compressed < 0 ? 0 : static_cast<uint64_t>(compressed);
  TFuzzHost host;
  host.limit = static_cast<int64_t>(entry.UncompressedSize);
  host.counters.TotalUncompressed = host.limit;
  host.counters.RunRemaining = host.limit;
  TMemoryStream32 archive(std::move(bytes));
  TMemoryStream32 output;
  TStream32* out = &output;
  decoder(host, archive, out, entry);
}

}  // namespace velmaret::fuzz
