#pragma once

#include <cstdint>
#include <vector>

#include "archive/decoders/decode_host.h"
#include "archive/streams/stream32.h"
#include "support/fake_decode_host.h"
#include "support/test_support.h"

namespace velmaret::test {

// The outcome of decoding one entry's compressed bytes.
struct TDecodeResult {
  int status = 0;
  Bytes output;
  uint32_t crc = 0;                 // of the bytes written, finalised
  std::vector<int64_t> writeSizes;  // every block write asked for
};

using TDecoder = int (*)(TDecodeHost&, TStream32&, TStream32*&, const TEntryInfo&);

// Decodes data as an entry with the given flags and sizes (compressedSize -1: the data's size)
// through a FakeDecodeHost (the given one, or a fresh one) into output (or a fresh stream).
inline TDecodeResult DecodeBytes(TDecoder decoder, const Bytes& data, uint64_t uncompressedSize,
                                 uint16_t flags = 0, int64_t compressedSize = -1,
                                 FakeDecodeHost* hostIn = nullptr,
                                 LimitedStream32* outputIn = nullptr) {
  FakeDecodeHost localHost;
  FakeDecodeHost& host = hostIn ? *hostIn : localHost;
  LimitedStream32 localOutput;
  LimitedStream32& output = outputIn ? *outputIn : localOutput;
  TMemoryStream32 archive(data);
  TStream32* out = &output;
  TEntryInfo entry;
  entry.Flags = flags;
  entry.CompressedSize = compressedSize < 0 ? data.size() : static_cast<uint64_t>(compressedSize);
  entry.UncompressedSize = uncompressedSize;
  host.BeginEntry(entry);
  TDecodeResult result;
  result.status = decoder(host, archive, out, entry);
  result.output = output.Bytes();
  result.crc = host.FinalCrc();
  for (const auto& w : host.writes) result.writeSizes.push_back(w.count);
  return result;
}

}  // namespace velmaret::test
