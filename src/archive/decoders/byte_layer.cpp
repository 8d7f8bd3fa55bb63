#include "archive/decoders/byte_layer.h"

#include <algorithm>
#include <cstring>

#include "archive/error_codes.h"

namespace velmaret {

namespace {

// Input buffer, output buffer, then the window (8192 bytes allocated, 4096 used).
constexpr size_t kInOffset = 0;
constexpr size_t kOutOffset = TByteLayer::kBufferSize;
constexpr size_t kWindowOffset = 2 * TByteLayer::kBufferSize;
constexpr size_t kAllocation = kWindowOffset + 2 * TByteLayer::kWindowSize;

}  // namespace

TByteLayer::TByteLayer(TDecodeHost& host, TStream32& archive, TStream32*& out,
                       const TEntryInfo& entry)
    : host_(host),
      archive_(archive),
      out_(out),
      entry_(entry),
      counters_(host.Counters()),
      cancelled_(host.Cancel()),
      compressedBase_(counters_.CompressedLeft) {
  uint8_t* memory = new uint8_t[kAllocation];
  inBuffer_ = memory + kInOffset;
  outBuffer_ = memory + kOutOffset;
  window_ = memory + kWindowOffset;
  std::memset(window_, 0, kWindowSize);
}

TByteLayer::~TByteLayer() {
  SyncCounters();
  delete[] inBuffer_;
}

void TByteLayer::AfterHostCall() {
  if (cancelled_ || !host_.Cancel()) return;
  cancelled_ = true;
  // The buffered bytes stay counted in CompressedLeft but are no longer handed out: the next
  // read sees the cancel.
  compressedBase_ += inLen_ - inPos_;
  inLen_ = inPos_;
}

int TByteLayer::ReadByteSlow() {
  if (cancelled_) {
    compressedBase_ = 0;
    inPos_ = inLen_ = 0;
    return -1;
  }
  // The buffer is used up here, so CompressedLeft is compressedBase_.
  if (compressedBase_ <= 0) {
    inPos_ = inLen_ = 0;
    return -1;
  }
  const int64_t want = std::min<int64_t>(compressedBase_, kBufferSize);
  SyncCounters();
  int64_t n = host_.ReadBlock(archive_, inBuffer_, (entry_.Flags & 1) != 0, kCrcNone, want);
  n = std::clamp<int64_t>(n, 0, want);
  inPos_ = 0;
  inLen_ = static_cast<int>(n);
  compressedBase_ -= n;
  if (n == 0) return -1;
  const int b = inBuffer_[inPos_++];
  AfterHostCall();
  return b;
}

int TByteLayer::ReadBitsUpTo24(int n) {
  if (bitsEnded_) return -1;
  uint32_t acc = bitBuffer_;
  int have = bitCount_;
  // Fetch until more than n bits are there: the byte after the last bit used is read at once.
  while (have <= n) {
    const int b = ReadByte();
    if (b < 0) {
      bitsEnded_ = true;
      bitBuffer_ = 0;
      bitCount_ = 0;
      return have == n ? static_cast<int>(acc & ((1u << n) - 1)) : -1;
    }
    acc |= static_cast<uint32_t>(b) << have;
    have += 8;
  }
  bitBuffer_ = acc >> n;
  bitCount_ = have - n;
  return static_cast<int>(acc & ((1u << n) - 1));
}

int TByteLayer::ReadBitsSlow(int n) {
  if (n <= 24) return ReadBitsUpTo24(n);
  // Wide reads (unshrink widths grow without limit) go in pieces; a value beyond 31 bits is
  // saturated, which every caller takes as out of range.
  uint64_t value = 0;
  bool saturated = false;
  for (int pos = 0; pos < n;) {
    const int piece = std::min(24, n - pos);
    const int v = ReadBitsUpTo24(piece);
    if (v < 0) return -1;
    if (v != 0) {
      if (pos >= 31)
        saturated = true;
      else
        value |= static_cast<uint64_t>(v) << pos;
    }
    pos += piece;
  }
  if (saturated || value > 0x7FFFFFFF) return 0x7FFFFFFF;
  return static_cast<int>(value);
}

void TByteLayer::PutBytes(const uint8_t* bytes, int count) {
  while (count > 0) {
    const int k = std::min(count, kBufferSize - outFill_);
    std::memcpy(outBuffer_ + outFill_, bytes, static_cast<size_t>(k));
    outFill_ += k;
    outCount_ += static_cast<uint64_t>(k);
    bytes += k;
    count -= k;
    if (outFill_ == kBufferSize) FlushOutput();
  }
}

void TByteLayer::CopyFromWindow(int distance, int count) {
  int src = (windowPos_ - distance) & (kWindowSize - 1);
  int dst = windowPos_;
  while (count > 0) {
    const int k = std::min(count, kBufferSize - outFill_);
    uint8_t* o = outBuffer_ + outFill_;
    if (distance >= k && src + k <= kWindowSize && dst + k <= kWindowSize) {
      // Source and destination do not overlap and do not wrap: one block copy each.
      std::memcpy(o, window_ + src, static_cast<size_t>(k));
      std::memmove(window_ + dst, o, static_cast<size_t>(k));
      src += k;
      dst = (dst + k) & (kWindowSize - 1);
      src &= kWindowSize - 1;
    } else {
      for (int i = 0; i < k; ++i) {
        const uint8_t b = window_[src];
        window_[dst] = b;
        o[i] = b;
        src = (src + 1) & (kWindowSize - 1);
        dst = (dst + 1) & (kWindowSize - 1);
      }
    }
    windowPos_ = dst;
    outFill_ += k;
    outCount_ += static_cast<uint64_t>(k);
    count -= k;
    if (outFill_ == kBufferSize) FlushOutput();
  }
}

void TByteLayer::FlushOutput() {
  if (outFill_ == 0) return;
  SyncCounters();
  const int64_t written = host_.WriteBlock(out_, outBuffer_, false, kCrc32, outFill_, true);
  if (written == 0) host_.RaiseDecodeError(kErrorWritingFile);
  counters_.RunRemaining -= outFill_;
  counters_.UncompressedLeft -= outFill_;
  const int64_t size = static_cast<int64_t>(entry_.UncompressedSize);
  host_.ReportProgress(counters_.TotalUncompressed, size, size - counters_.UncompressedLeft);
  outFill_ = 0;
  AfterHostCall();
}

void TByteLayer::RaiseDecodeError(int32_t code) {
  SyncCounters();
  host_.RaiseDecodeError(code);
  AfterHostCall();
}

}  // namespace velmaret
