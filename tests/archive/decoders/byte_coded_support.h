#pragma once

// Test helpers of the unshrink/unreduce tests: a writer of least-significant-bit-first bit
// streams and SHA-256.

#include <cstdint>
#include <string>
#include <vector>

namespace velmaret::test {

using ByteVector = std::vector<uint8_t>;

// Writes values of n bits, least significant bit first, as the decoders read them.
class BitWriter {
 public:
  BitWriter& Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (bitCount_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bitCount_ % 8));
      ++bitCount_;
    }
    return *this;
  }
  const ByteVector& Bytes() const { return bytes_; }
  size_t BitCount() const { return bitCount_; }

 private:
  ByteVector bytes_;
  size_t bitCount_ = 0;
};

std::string Sha256Hex(const ByteVector& data);

}  // namespace velmaret::test
