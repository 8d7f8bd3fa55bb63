#include "archive/decoders/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "support/test_support.h"

namespace velmaret {
namespace {

// The register never inverted: zlib's finished value is its complement.
uint32_t ZlibRegister(uint32_t reg, const uint8_t* data, size_t count) {
  return ~static_cast<uint32_t>(crc32(~reg & 0xFFFFFFFFu, data, static_cast<uInt>(count)));
}

TEST(Crc32Test, RegisterOfTheCheckString) {
  const uint8_t text[] = "123456789";
  EXPECT_EQ(UpdateCrc32Register(0xFFFFFFFF, text, 9) ^ 0xFFFFFFFFu, 0xCBF43926u);
  EXPECT_EQ(UpdateCrc32Register(0x12345678, text, 0), 0x12345678u);
}

// The folded path takes 16-byte blocks from 64 bytes on: every length and alignment around those
// edges, and long runs, must give zlib's value, from any register.
TEST(Crc32Test, MatchesZlibAtEveryLengthAndAlignment) {
  test::Bytes data(70000);
  uint32_t seed = 99;
  for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {1023u, 1024u, 1025u, 32768u, 65536u + 15, 69000u}) lengths.push_back(n);
  for (size_t offset = 0; offset < 17; ++offset) {
    for (size_t n : lengths) {
      const uint32_t reg = 0xFFFFFFFFu ^ static_cast<uint32_t>(n * 2654435761u);
      ASSERT_EQ(UpdateCrc32Register(reg, data.data() + offset, n),
                ZlibRegister(reg, data.data() + offset, n))
          << "length " << n << " offset " << offset;
    }
  }
}

}  // namespace
}  // namespace velmaret
