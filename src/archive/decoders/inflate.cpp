// TEMPORARY stand-in until the inflate decoder lands on main; main's version replaces it.
#include "archive/decoders/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "archive/error_codes.h"

namespace velmaret {

void InflateEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                  int windowBits, bool) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return;
  std::vector<uint8_t> in(32768), buf(32768);
  int64_t left = static_cast<int64_t>(entry.UncompressedSize);
  int64_t compressedLeft = static_cast<int64_t>(entry.CompressedSize);
  auto& c = host.Counters();
  while (left > 0 && !host.Cancel()) {
    zs.next_out = buf.data();
    zs.avail_out = static_cast<uInt>(std::min<int64_t>(left, 32768));
    uInt want = zs.avail_out;
    int status = Z_OK;
    while (zs.avail_out > 0) {
      if (zs.avail_in == 0) {
        int64_t n = archive.Read(in.data(), std::min<int64_t>(compressedLeft, 32768));
        if (n > 0) compressedLeft -= n;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n > 0 ? n : 0);
      }
      status = inflate(&zs, Z_NO_FLUSH);
      if (status != Z_OK) break;
    }
    int64_t g = want - zs.avail_out;
    if (g > 0) {
      try {
        host.WriteBlock(out, buf.data(), false, 32, g, true);
      } catch (const E_RAISE&) {
      }
      c.RunRemaining -= g;
      c.UncompressedLeft -= g;
      left -= g;
    }
    if (g <= 0 || status != Z_OK) {
      if (status == Z_STREAM_END && g > 0 && left == 0) break;
      if (g <= 0 || status != Z_STREAM_END) {
        c.RunRemaining -= left;
        c.UncompressedLeft -= left;
        break;
      }
    }
  }
  archive.Seek(-static_cast<int64_t>(zs.avail_in), soFromCurrent);
  inflateEnd(&zs);
}

}  // namespace velmaret
