#include "archive/decoders/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMARET_CRC_FOLDING 1
#endif

namespace velmaret {

namespace {

// zlib works on the finished value: invert on the way in and out.
uint32_t ZlibUpdate(uint32_t reg, const uint8_t* data, size_t count) {
  uLong crc = ~reg & 0xFFFFFFFFu;
  while (count > 0) {
    uInt piece = count > 0x40000000 ? 0x40000000u : static_cast<uInt>(count);
    crc = crc32(crc, data, piece);
    data += piece;
    count -= piece;
  }
  return ~static_cast<uint32_t>(crc);
}

#ifdef VELMARET_CRC_FOLDING

// Folding constants for the reflected polynomial: x^(4*128+32), x^(4*128-32), x^(128+32),
// x^(128-32) and x^64 modulo P, then P itself and the Barrett constant floor(x^64 / P), all
// bit-reflected (with the shift by one that the reflected domain needs).
constexpr uint64_t kFold4Low = 0x154442bd4, kFold4High = 0x1c6e41596;
constexpr uint64_t kFold1Low = 0x1751997d0, kFold1High = 0x0ccaa009e;
constexpr uint64_t kFold64 = 0x163cd6124;
constexpr uint64_t kPoly = 0x1db710641, kBarrett = 0x1f7011641;

#define VELMARET_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Multiplies the low and high halves of x by the two halves of k and adds both products to next:
// x carried forward over the distance k stands for.
VELMARET_FOLDING_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// count >= 64 and a multiple of 16.
VELMARET_FOLDING_TARGET uint32_t FoldingUpdate(uint32_t reg, const uint8_t* p, size_t count) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  count -= 64;

  const __m128i k4 =
      _mm_set_epi64x(static_cast<long long>(kFold4High), static_cast<long long>(kFold4Low));
  while (count >= 64) {
    x1 = Fold(x1, k4, Load(p));
    x2 = Fold(x2, k4, Load(p + 16));
    x3 = Fold(x3, k4, Load(p + 32));
    x4 = Fold(x4, k4, Load(p + 48));
    p += 64;
    count -= 64;
  }

  const __m128i k1 =
      _mm_set_epi64x(static_cast<long long>(kFold1High), static_cast<long long>(kFold1Low));
  x1 = Fold(x1, k1, x2);
  x1 = Fold(x1, k1, x3);
  x1 = Fold(x1, k1, x4);
  while (count >= 16) {
    x1 = Fold(x1, k1, Load(p));
    p += 16;
    count -= 16;
  }

  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i t = _mm_clmulepi64_si128(x1, k1, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32),
                            _mm_set_epi64x(0, static_cast<long long>(kFold64)), 0x00);
  x1 = _mm_xor_si128(x1, t);

  // Barrett reduction to 32 bits.
  const __m128i poly =
      _mm_set_epi64x(static_cast<long long>(kBarrett), static_cast<long long>(kPoly));
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasFolding() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

uint32_t UpdateCrc32Register(uint32_t reg, const uint8_t* data, size_t count) {
#ifdef VELMARET_CRC_FOLDING
  if (count >= 64 && HasFolding()) {
    const size_t bulk = count & ~static_cast<size_t>(15);
    reg = FoldingUpdate(reg, data, bulk);
    data += bulk;
    count -= bulk;
  }
#endif
  return count > 0 ? ZlibUpdate(reg, data, count) : reg;
}

}  // namespace velmaret
