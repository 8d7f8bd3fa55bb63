// Sizes of entries that the local-header scan finds with their sizes deferred to a descriptor,
// and the length of a descriptor where one may be.
#include "archive/unzip/deferred_sizes.h"

#include <zlib.h>

#include <vector>

#include "archive/records/zip_records.h"

namespace velmaret {

namespace {

constexpr int64_t kBlock = 32768;

// Reads the descriptor at pos for data of the given sizes; both must match.
bool ReadDescriptorAt(TStream32& stream, int64_t pos, uint64_t compressed, uint64_t uncompressed,
                      TDeferredSizes& sizes) {
  uint8_t b[24] = {};
  if (stream.Seek(pos, soFromBeginning) != pos) return false;
  int64_t got = stream.Read(b, sizeof b);
  for (int64_t skip : {4, 0}) {
    if (skip == 4 && (got < 4 || Le32(b) != kSpanningMarkerSig)) continue;
    const uint8_t* d = b + skip;
    // The 64-bit form first: read as 64-bit values, a 32-bit descriptor would need the next
    // header's first bytes to equal its size.
    if (got >= skip + 20 && Le64(d + 4) == compressed && Le64(d + 12) == uncompressed) {
      sizes = {Le32(d), compressed, uncompressed, pos + skip + 20};
      return true;
    }
    if (got >= skip + 12 && Le32(d + 4) == compressed && Le32(d + 8) == uncompressed) {
      sizes = {Le32(d), compressed, uncompressed, pos + skip + 12};
      return true;
    }
  }
  return false;
}

// Decodes a raw deflate stream from pos to its end; its compressed and decoded lengths.
bool MeasureDeflate(TStream32& stream, int64_t pos, uint64_t& compressed, uint64_t& uncompressed) {
  z_stream zs{};
  if (inflateInit2(&zs, -15) != Z_OK) return false;
  std::vector<uint8_t> in(kBlock), out(kBlock);
  int status = Z_OK;
  if (stream.Seek(pos, soFromBeginning) == pos) {
    while (status == Z_OK) {
      if (zs.avail_in == 0) {
        int64_t n = stream.Read(in.data(), kBlock);
        if (n <= 0) break;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(kBlock);
      status = inflate(&zs, Z_NO_FLUSH);
    }
  }
  compressed = zs.total_in;
  uncompressed = zs.total_out;
  inflateEnd(&zs);
  return status == Z_STREAM_END;
}

// Stored data has no end of its own: the first descriptor signature whose sizes equal its
// distance from the data ends it.
bool SearchStoredEnd(TStream32& stream, int64_t dataStart, TDeferredSizes& sizes) {
  std::vector<uint8_t> block(kBlock + 3);
  int64_t base = dataStart;
  int64_t carried = 0;
  for (;;) {
    if (stream.Seek(base + carried, soFromBeginning) != base + carried) return false;
    int64_t n = stream.Read(block.data() + carried, kBlock);
    if (n <= 0) return false;
    int64_t have = carried + n;
    for (int64_t i = 0; i + 4 <= have; ++i) {
      if (Le32(block.data() + i) != kSpanningMarkerSig) continue;
      auto length = static_cast<uint64_t>(base + i - dataStart);
      if (ReadDescriptorAt(stream, base + i, length, length, sizes)) return true;
    }
    // Keep the last three bytes: a signature may straddle two blocks.
    carried = have < 3 ? have : 3;
    std::copy(block.begin() + (have - carried), block.begin() + have, block.begin());
    base += have - carried;
  }
}

}  // namespace

int64_t DescriptorLengthAt(TStream32& stream, int64_t pos, uint64_t compressed,
                           uint64_t uncompressed) {
  TDeferredSizes sizes;
  return ReadDescriptorAt(stream, pos, compressed, uncompressed, sizes) ? sizes.Next - pos : 0;
}

bool FindDeferredSizes(TStream32& stream, int64_t dataStart, uint16_t method,
                       uint64_t localCompressed, uint64_t localUncompressed,
                       TDeferredSizes& sizes) {
  // Some writers give the sizes in the local header too; the descriptor then follows them.
  if (localCompressed != 0 &&
      ReadDescriptorAt(stream, dataStart + static_cast<int64_t>(localCompressed), localCompressed,
                       localUncompressed, sizes))
    return true;
  if (method == 0) return SearchStoredEnd(stream, dataStart, sizes);
  if (method != 8) return false;
  uint64_t compressed = 0, uncompressed = 0;
  if (!MeasureDeflate(stream, dataStart, compressed, uncompressed)) return false;
  return ReadDescriptorAt(stream, dataStart + static_cast<int64_t>(compressed), compressed,
                          uncompressed, sizes);
}

}  // namespace velmaret
