#pragma once

#include <cstdint>
#include <cstring>

#include "archive/decoders/decode_host.h"

namespace velmaret {

// The byte-wise input and output of the unshrink and unreduce decoders for one entry: a
// 32768-byte input buffer refilled with ReadBlock, a bit reader on top of it (least significant
// bit first), a 32768-byte output buffer written with WriteBlock, and the 4096-byte window of
// unreduce. Constructing the object resets all of it for a new entry.
//
// The host is called only to refill, to write, to report progress and to raise; the hot paths
// (one byte in, one byte out) are inline and touch only this object. CompressedLeft and the
// cancel flag are mirrored here and kept in step with the host around every host call, so the
// host sees the counters it would see with a call per byte.
class TByteLayer {
 public:
  static constexpr int kBufferSize = 32768;
  static constexpr int kWindowSize = 4096;

  TByteLayer(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry);
  ~TByteLayer();
  TByteLayer(const TByteLayer&) = delete;
  TByteLayer& operator=(const TByteLayer&) = delete;

  const TEntryInfo& Entry() const { return entry_; }
  // Bytes put out for this entry so far.
  uint64_t OutputCount() const { return outCount_; }

  // The next compressed byte (0 to 255), or -1 at the end of the data or when cancelled.
  int ReadByte() {
    if (inPos_ < inLen_) return inBuffer_[inPos_++];
    return ReadByteSlow();
  }

  // The next n bits, first bit lowest, or -1 when the data ends before n bits were gathered (the
  // bits that were there are used up). The byte after the last bit used is fetched at once, so
  // CompressedLeft is 0 as soon as the last byte has been fetched. A value that needs more than
  // 31 bits comes back as 0x7FFFFFFF.
  int ReadBits(int n) {
    if (n > 24) return ReadBitsSlow(n);
    if (bitCount_ <= n) {
      // Up to four bytes straight from the buffer; refills, the end and cancel go the slow way.
      if (inLen_ - inPos_ < 4) return ReadBitsSlow(n);
      do {
        bitBuffer_ |= static_cast<uint32_t>(inBuffer_[inPos_++]) << bitCount_;
        bitCount_ += 8;
      } while (bitCount_ <= n);
    }
    const int value = static_cast<int>(bitBuffer_ & ((1u << n) - 1));
    bitBuffer_ >>= n;
    bitCount_ -= n;
    return value;
  }

  // Appends b to the output buffer and writes the buffer out when it is full.
  void PutByte(uint8_t b) {
    outBuffer_[outFill_++] = b;
    ++outCount_;
    if (outFill_ == kBufferSize) FlushOutput();
  }

  // PutByte (b) and the byte goes into the window.
  void PutWindowByte(uint8_t b) {
    window_[windowPos_] = b;
    windowPos_ = (windowPos_ + 1) & (kWindowSize - 1);
    PutByte(b);
  }

  // Puts count bytes out as count PutByte calls would, flushing at the same points.
  void PutBytes(const uint8_t* bytes, int count);

  // PutBytes for a string of at most kShortString bytes, of which kShortString can be read: they
  // go as one fixed-size copy, not through a call of memcpy for a few bytes.
  static constexpr int kShortString = 16;
  void PutShortString(const uint8_t* bytes, int count) {
    if (outFill_ > kBufferSize - kShortString) return PutBytes(bytes, count);
    std::memcpy(outBuffer_ + outFill_, bytes, kShortString);
    outFill_ += count;
    outCount_ += static_cast<uint64_t>(count);
    if (outFill_ == kBufferSize) FlushOutput();
  }

  // Puts out count bytes of the window starting distance bytes back (1 to 4096), each byte
  // entering the window as it is put out, so overlapping copies repeat the recent bytes.
  void CopyFromWindow(int distance, int count);

  // Writes the filled part of the output buffer. A write of nothing at all raises "Error writing
  // to file" (through the host) and keeps the buffer filled for another try.
  void FlushOutput();

  // Raises code through the host ("Bad block", "Stack overflow"). Returns only when the run is
  // cancelled; the decoder then ends all the same.
  void RaiseDecodeError(int32_t code);

 private:
  int ReadByteSlow();
  int ReadBitsSlow(int n);
  int ReadBitsUpTo24(int n);
  // Copies the mirrored CompressedLeft to the host's counters before a host call.
  void SyncCounters() { counters_.CompressedLeft = compressedBase_ + (inLen_ - inPos_); }
  // After a host call: takes up a cancel the call may have set.
  void AfterHostCall();

  TDecodeHost& host_;
  TStream32& archive_;
  TStream32*& out_;
  const TEntryInfo& entry_;
  TDecodeCounters& counters_;
  bool cancelled_ = false;

  uint8_t* inBuffer_;
  int inPos_ = 0;
  int inLen_ = 0;
  // CompressedLeft = compressedBase_ + the bytes still in the input buffer.
  int64_t compressedBase_ = 0;

  uint32_t bitBuffer_ = 0;  // bits not yet used, lowest first
  int bitCount_ = 0;        // 0 to 8 between calls; 0 only before the first call or at the end
  bool bitsEnded_ = false;  // the reader met the end of the data

  uint8_t* outBuffer_;
  int outFill_ = 0;
  uint64_t outCount_ = 0;

  uint8_t* window_;
  int windowPos_ = 0;
};

}  // namespace velmaret
