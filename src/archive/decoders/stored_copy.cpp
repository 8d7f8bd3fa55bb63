// TEMPORARY stand-in until the stored copy lands on main; main's version replaces it.
#include "archive/decoders/stored_copy.h"

#include <algorithm>
#include <vector>

namespace velmaret {

int64_t CopyStored(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                   int crcKind) {
  int64_t remaining = static_cast<int64_t>(entry.UncompressedSize);
  int64_t block = std::min<int64_t>(remaining, 32768);
  std::vector<uint8_t> buffer(static_cast<size_t>(block));
  while (remaining > 0) {
    int64_t n = host.ReadBlock(archive, buffer.data(), false, 0, block);
    if (n <= 0) break;
    remaining -= n;
    host.Counters().RunRemaining -= n;
    host.WriteBlock(out, buffer.data(), entry.Flags & 1, crcKind, n, true);
    host.ReportProgress(host.Counters().TotalUncompressed, entry.UncompressedSize,
                        entry.UncompressedSize - remaining);
    if (host.Cancel()) break;
    if (remaining <= 32768) block = remaining;
  }
  return remaining;
}

}  // namespace velmaret
