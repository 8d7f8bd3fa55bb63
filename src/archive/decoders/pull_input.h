#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "archive/decoders/code_table.h"
#include "archive/decoders/decode_host.h"

namespace velmaret {

// Decoder statuses shared by deflate64 and explode.
constexpr int kDecodeOk = 0;
constexpr int kDecodeBadLengths = 1;  // bad code-length repeat or too many codes
constexpr int kDecodeWriteFailed = -2;
constexpr int kDecodeInputExhausted = -3;
constexpr int kDecodeInvalidData = -4;
constexpr int kDecodeCancelled = -5;

// The bit buffer, filled from the low end. Bits at positions count and above are either zero or
// the true bits of the bytes still to come, so refills can OR whole words in. Once the compressed
// data is used up, zero bytes are delivered as padding and counted in pad: a symbol that consumed
// any of them (count < pad) needed bits beyond the data.
struct TBitReader {
  uint64_t buf = 0;
  unsigned count = 0;
  unsigned pad = 0;
  const uint8_t* next = nullptr;  // unread part of the input buffer
  const uint8_t* end = nullptr;

  bool Overrun() const { return count < pad; }
  uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(buf) & ((1u << n) - 1); }
  void Dump(unsigned n) {
    buf >>= n;
    count -= n;
  }
  // Clears the look-ahead above count (before bytes are taken from the input directly).
  void DropLookahead() { buf &= count == 0 ? 0 : (~uint64_t{0} >> (64 - count)); }
};

// The per-entry input and output machinery of the pull decoders: a 32768-byte input buffer read
// through the host, the bit buffer, and the window, which is also the output buffer.
class TPullInput {
 public:
  static constexpr size_t kInputSize = 32768;

  TPullInput(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
             size_t windowSize);
  TPullInput(const TPullInput&) = delete;
  TPullInput& operator=(const TPullInput&) = delete;

  // Reads the next block of compressed data into the input buffer (none after the entry's
  // CompressedSize bytes, or after a read that gave nothing: the input is then exhausted).
  void FillInput(TBitReader& r);

  // Ensures at least n (at most 32) bits in r.
  void NeedBits(TBitReader& r, unsigned n) {
    if (r.count < n) r = Refill(r, n);
  }
  void NeedBits(unsigned n) { NeedBits(bits, n); }
  void DumpBits(unsigned n) { bits.Dump(n); }
  // The next input byte, bypassing the bit buffer; 0 and overrun set past the data.
  uint8_t NextByte();
  // Writes the first n bytes of the window; true when all were written. The bit buffer is not
  // touched.
  bool FlushWindow(size_t n);

  bool ByteOverrun() const { return byteOverrun_; }
  bool Cancelled() const { return cancel_; }
  int64_t UncompressedLeft() const { return uncompressedLeft_; }
  const TEntryInfo& Entry() const { return entry_; }
  uint8_t* Window() { return window_.get(); }
  // Window index at which the output reaches the entry's declared size (at most the window
  // size): no decoder writes beyond that size.
  size_t StopIndex() const {
    if (uncompressedLeft_ <= 0) return 0;
    return uncompressedLeft_ < static_cast<int64_t>(windowSize_)
               ? static_cast<size_t>(uncompressedLeft_)
               : windowSize_;
  }

  TBitReader bits;
  size_t fill = 0;  // window bytes not yet written

 private:
  TBitReader Refill(TBitReader r, unsigned n);

  TDecodeHost& host_;
  TStream32& archive_;
  TStream32*& out_;
  TEntryInfo entry_;
  std::unique_ptr<uint8_t[]> input_;
  std::unique_ptr<uint8_t[]> window_;
  size_t windowSize_;
  int64_t inputTotal_ = 0;
  int64_t uncompressedLeft_;
  bool exhausted_ = false;
  bool byteOverrun_ = false;
  bool cancel_ = false;
};

// Copies len bytes from window index from to index to, where to is behind the end of the source
// by distance bytes (distance < len means the copy repeats the pattern it writes).
inline void CopyMatch(uint8_t* to, const uint8_t* from, size_t len, bool overlapping) {
  if (!overlapping) {
    std::memmove(to, from, len);
    return;
  }
  const size_t distance = static_cast<size_t>(to - from);
  if (distance == 1) {
    std::memset(to, *from, len);
  } else if (distance >= 8) {
    while (len >= 8) {
      std::memcpy(to, from, 8);
      to += 8;
      from += 8;
      len -= 8;
    }
    while (len--) *to++ = *from++;
  } else {
    while (len--) *to++ = *from++;
  }
}

// Copies a match of len bytes that starts distance bytes back in a circular window of kWindowSize
// bytes (a power of two), at fill. Each time the window fills, full() decides: kDecodeOk goes on
// (it has written the window and set fill to 0), any other status ends the copy with that status.
template <size_t kWindowSize, class Full>
inline int CopyWindowMatch(uint8_t* window, size_t& fill, size_t distance, size_t len,
                           Full&& full) {
  size_t from = (fill - distance) & (kWindowSize - 1);
  while (len > 0) {
    size_t k = kWindowSize - std::max(from, fill);
    if (k > len) k = len;
    CopyMatch(window + fill, window + from, k, from < fill && fill - from < k);
    len -= k;
    fill += k;
    from = (from + k) & (kWindowSize - 1);
    if (fill == kWindowSize) {
      const int status = full();
      if (status != kDecodeOk) return status;
    }
  }
  return kDecodeOk;
}

// Looks a symbol up in a table set (tableBase B; complement for codes stored bit-inverted).
// Returns the final entry with its bits dumped, or an entry with e = kInvalidCode (bits not
// dumped) for a pattern no code reaches.
template <unsigned B, bool kInverted>
inline const TCodeTableEntry* LookUp(TPullInput& in, TBitReader& r, const TCodeTableEntry* table,
                                     unsigned rootBits) {
  in.NeedBits(r, rootBits);
  uint32_t index = static_cast<uint32_t>(kInverted ? ~r.buf : r.buf) & ((1u << rootBits) - 1);
  const TCodeTableEntry* t = table + index;
  unsigned e = t->e;
  while (e > B) {
    if (e == kInvalidCode) return t;
    r.Dump(t->b);
    in.NeedBits(r, e - B);
    index = static_cast<uint32_t>(kInverted ? ~r.buf : r.buf) & ((1u << (e - B)) - 1);
    t = t->t + index;
    e = t->e;
  }
  r.Dump(t->b);
  return t;
}

// Status for an invalid code: the pattern that no code reaches is only part data and part
// padding when the data ran out before its last bit.
inline int InvalidCodeStatus(const TBitReader& r, const TCodeTableEntry* t) {
  return r.count - (r.pad < r.count ? r.pad : r.count) < t->b ? kDecodeInputExhausted
                                                              : kDecodeInvalidData;
}

}  // namespace velmaret
