/*
 * Moves an entry's bytes from the archive to the output through one buffer of at most 32768 bytes,
 * until the declared size is reached, a read gives nothing or the host cancels.
 */
#include "archive/decoders/stored_copy.h"

#include <algorithm>
#include <memory>

namespace velmaret {

int64_t CopyStored(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                   int crcKind) {
  constexpr int64_t kBlock = 32768;
  TDecodeCounters& counters = host.Counters();
  const auto size = static_cast<int64_t>(entry.UncompressedSize);
  int64_t remaining = size;
  if (remaining <= 0) return 0;
  int64_t block = std::min(remaining, kBlock);
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[block]);
  const bool enciphered = (entry.Flags & 1) != 0;
  while (remaining > 0) {
    int64_t n = host.ReadBlock(archive, buffer.get(), false, kCrcNone, block);
    if (n <= 0) break;
    remaining -= n;
    counters.RunRemaining -= n;
    // A failed write has its own handling (report, or "Disk full" raised).
    host.WriteBlock(out, buffer.get(), enciphered, crcKind, n, true);
    host.ReportProgress(counters.TotalUncompressed, size, size - remaining);
    if (host.Cancel()) break;
    // The last request shrinks to what is left, so no byte after the entry is read: 70000 bytes go
    // as 32768, 32768 and 4464.
    if (remaining <= kBlock) block = remaining;
  }
  return remaining;
}

}  // namespace velmaret
