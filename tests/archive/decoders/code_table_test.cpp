#include "archive/decoders/code_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "archive/decoders/stream_builder.h"

namespace velmaret {
namespace {

constexpr unsigned kBase = 32;

// Random code lengths of a complete prefix code over count symbols (some unused), by splitting
// random leaves of a code tree.
std::vector<uint8_t> RandomCompleteLengths(unsigned count, unsigned used, std::mt19937& random) {
  std::vector<uint8_t> leaves = {1, 1};
  while (leaves.size() < used) {
    const size_t i = random() % leaves.size();
    if (leaves[i] >= 15) continue;
    ++leaves[i];
    leaves.push_back(leaves[i]);
  }
  std::vector<uint8_t> lengths(count, 0);
  std::vector<unsigned> symbols(count);
  for (unsigned i = 0; i < count; ++i) symbols[i] = i;
  std::shuffle(symbols.begin(), symbols.end(), random);
  for (size_t i = 0; i < leaves.size(); ++i) lengths[symbols[i]] = leaves[i];
  return lengths;
}

struct Decoded {
  unsigned e, value, bits;
};

// Walks the tables with the bits of one code (bit-reversed canonical code, LSB first).
Decoded Walk(const TCodeTableEntry* table, int rootBits, uint32_t stream) {
  const TCodeTableEntry* t = table + (stream & ((1u << rootBits) - 1));
  unsigned used = 0;
  while (t->e > kBase && t->e != kInvalidCode) {
    used += t->b;
    stream >>= t->b;
    t = t->t + (stream & ((1u << (t->e - kBase)) - 1));
  }
  return {t->e, t->n, used + t->b};
}

uint32_t Reversed(uint32_t code, unsigned length) {
  uint32_t r = 0;
  for (unsigned i = 0; i < length; ++i) r |= ((code >> i) & 1) << (length - 1 - i);
  return r;
}

// Every code of random complete codes decodes to its value with its own length, through
// root tables of every width and their sub-tables.
TEST(CodeTableTest, RandomCompleteCodesDecodeEverySymbol) {
  std::mt19937 random(5);
  uint16_t bases[288];
  uint8_t extras[288];
  for (int i = 0; i < 288; ++i) {
    bases[i] = static_cast<uint16_t>(1000 + i);
    extras[i] = static_cast<uint8_t>(i % 14);
  }
  for (int round = 0; round < 200; ++round) {
    const unsigned count = round % 3 == 0 ? 30 : round % 3 == 1 ? 288 : 19;
    const unsigned simple = count == 288 ? 257 : count == 19 ? 19 : 0;
    const std::vector<uint8_t> lengths =
        RandomCompleteLengths(count, 2 + random() % (count - 2), random);
    const std::vector<uint32_t> codes = test::CanonicalCodes(lengths);
    for (int askedBits : {1, 5, 9}) {
      TCodeTableEntry* table = nullptr;
      int rootBits = askedBits;
      ASSERT_EQ(
          BuildCodeTable(lengths.data(), count, simple, bases, extras, kBase, table, rootBits),
          kCodeComplete);
      ASSERT_GE(rootBits, 1);
      for (unsigned v = 0; v < count; ++v) {
        if (lengths[v] == 0) continue;
        // Random bits after the code must not matter.
        const uint32_t stream = Reversed(codes[v], lengths[v]) | (random() << lengths[v]);
        const Decoded d = Walk(table, rootBits, stream & 0xFFFFFF);
        ASSERT_EQ(d.bits, lengths[v]) << "value " << v;
        if (v < simple) {
          EXPECT_EQ(d.e, v < 256 ? kBase : kBase - 1);
          EXPECT_EQ(d.value, v);
        } else {
          EXPECT_EQ(d.e, extras[v - simple]);
          EXPECT_EQ(d.value, bases[v - simple]);
        }
      }
      FreeCodeTable(table);
    }
  }
}

TEST(CodeTableTest, StatusesOfCompleteIncompleteAndBadCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> lengths;
    int status;
  };
  const std::vector<Case> cases = {
      {"complete", {1, 2, 3, 3}, kCodeComplete},
      {"incomplete", {1, 2, 3}, kCodeIncomplete},
      {"single code of one bit", {0, 1, 0}, kCodeComplete},
      {"single code of two bits", {0, 2, 0}, kCodeIncomplete},
      {"over-subscribed", {1, 1, 2}, kCodeBad},
      {"over-subscribed at the longest length", {2, 2, 2, 3, 3, 3}, kCodeBad},
      {"length above 16", {1, 17}, kCodeBad},
      {"all zero", {0, 0, 0}, kCodeComplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCodeTableEntry* table = nullptr;
    int rootBits = 7;
    const unsigned n = static_cast<unsigned>(c.lengths.size());
    const int status =
        BuildCodeTable(c.lengths.data(), n, n, nullptr, nullptr, kBase, table, rootBits);
    EXPECT_EQ(status, c.status);
    if (status > kCodeIncomplete || c.lengths == std::vector<uint8_t>{0, 0, 0}) {
      EXPECT_EQ(table, nullptr);
    }
    FreeCodeTable(table);
  }
}

// The patterns an incomplete code does not reach are invalid entries, also in sub-tables.
TEST(CodeTableTest, UnreachedPatternsAreInvalid) {
  std::vector<uint8_t> lengths = {1, 2, 3, 12, 12};  // incomplete below 3 bits' prefix 111
  uint16_t bases[5] = {10, 20, 30, 40, 50};
  uint8_t extras[5] = {0, 1, 2, 3, 4};
  TCodeTableEntry* table = nullptr;
  int rootBits = 4;
  ASSERT_EQ(BuildCodeTable(lengths.data(), 5, 0, bases, extras, kBase, table, rootBits),
            kCodeIncomplete);
  const std::vector<uint32_t> codes = test::CanonicalCodes(lengths);
  EXPECT_EQ(Walk(table, rootBits, Reversed(codes[4], 12)).value, 50u);
  // 111 then twelve bits other than the two codes.
  EXPECT_EQ(Walk(table, rootBits, Reversed(codes[4] + 1, 12)).e, kInvalidCode);
  EXPECT_EQ(Walk(table, rootBits, Reversed(0xFFF, 12)).e, kInvalidCode);
  FreeCodeTable(table);
}

}  // namespace
}  // namespace velmaret
