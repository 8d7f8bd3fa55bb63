/*
 * Feeds the pull decoders with compressed bytes from the host and writes their window back to it.
 * Refill and NextByte draw on one input buffer that FillInput reloads, while FlushWindow counts
 * down the declared size still to come. The host's cancel flag is sampled again after reads and
 * writes, for the decoder to poll.
 */
#include "archive/decoders/pull_input.h"

#include <algorithm>

#include "platform/exception.h"

namespace velmaret {

TPullInput::TPullInput(TDecodeHost& host, TStream32& archive, TStream32*& out,
                       const TEntryInfo& entry, size_t windowSize)
    : host_(host),
      archive_(archive),
      out_(out),
      entry_(entry),
      input_(new uint8_t[kInputSize]),
      // Zeroed, so that a distance reaching before the entry's first byte copies zeros.
      window_(new uint8_t[windowSize]()),
      windowSize_(windowSize),
      uncompressedLeft_(static_cast<int64_t>(entry.UncompressedSize)) {
  bits.next = bits.end = input_.get();
  cancel_ = host_.Cancel();
}

void TPullInput::FillInput(TBitReader& r) {
  // Emptied first, so that the early returns leave next equal to end, which is how the callers see
  // that no data came.
  r.next = r.end = input_.get();
  if (exhausted_) return;
  const int64_t wanted =
      std::min<int64_t>(static_cast<int64_t>(entry_.CompressedSize) - inputTotal_, kInputSize);
  int64_t count = 0;
  if (wanted > 0) {
    count = host_.ReadBlock(archive_, input_.get(), (entry_.Flags & 1) != 0, kCrcNone, wanted);
    cancel_ = host_.Cancel();
  }
  if (count <= 0) {
    exhausted_ = true;
    return;
  }
  count = std::min(count, wanted);
  inputTotal_ += count;
  r.end = input_.get() + count;
}

TBitReader TPullInput::Refill(TBitReader r, unsigned n) {
  while (r.count < n) {
    if (r.end - r.next >= 8) {
      // Whole word: take as many bytes as fit, leaving at least 56 bits.
      uint64_t word;
      std::memcpy(&word, r.next, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      word = __builtin_bswap64(word);
#endif
      r.buf |= word << r.count;
      // With count 13, (63 - 13) >> 3 takes 6 bytes and count becomes 61; the 3 bits above stay in
      // buf, and the next refill ORs the same values over them.
      const unsigned bytes = (63 - r.count) >> 3;
      r.next += bytes;
      r.count += bytes * 8;
      return r;
    }
    if (r.next == r.end) FillInput(r);
    if (r.next == r.end) {
      // The count still rises below, so the loop ends even without data.
      r.pad += 8;  // zero padding past the data
    } else {
      r.buf |= static_cast<uint64_t>(*r.next++) << r.count;
    }
    r.count += 8;
  }
  return r;
}

uint8_t TPullInput::NextByte() {
  // The look-ahead may hold bits of the very byte taken here; left in place, they would be ORed
  // with those of a later byte.
  bits.DropLookahead();
  if (bits.next == bits.end) FillInput(bits);
  if (bits.next == bits.end) {
    byteOverrun_ = true;
    return 0;
  }
  return *bits.next++;
}

bool TPullInput::FlushWindow(size_t n) {
  const int64_t written =
      host_.WriteBlock(out_, window_.get(), false, kCrc32, static_cast<int64_t>(n), true);
  TDecodeCounters& counters = host_.Counters();
  counters.RunRemaining -= written;
  uncompressedLeft_ -= written;
  const int64_t size = static_cast<int64_t>(entry_.UncompressedSize);
  // An Exception from the progress report is dropped, so the result of the write still reaches the
  // decoder.
  try {
    host_.ReportProgress(counters.TotalUncompressed, size, size - uncompressedLeft_);
  } catch (const Exception&) {
  }
  cancel_ = host_.Cancel();
  return written == static_cast<int64_t>(n);
}

}  // namespace velmaret
