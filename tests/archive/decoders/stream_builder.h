/*
 * Builds compressed streams by hand, bit by bit, so that decoder tests can choose each block, code
 * and extra value. TBitWriter packs the bits, CanonicalCodes turns code lengths into codes, and
 * the deflate64 and implode writers combine the two. Both writers keep the tables last chosen:
 * Fixed or Dynamic has to come before deflate64 symbols, and Trees before implode literals and
 * matches. Bytes then returns the finished stream.
 */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmaret::test {

// Writes bits LSB-first, as the deflate64, implode, shrink and reduce streams hold them.
class TBitWriter {
 public:
  // Bits of value above the lowest n are dropped. n may be at most 32, since a longer shift of a
  // 32-bit value is undefined.
  TBitWriter& Bits(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
    return *this;
  }
  // A Huffman code, most significant bit first.
  void Code(uint32_t code, unsigned length) {
    // Code 6 of length 3 goes out as 1, 1, 0, whereas Bits(6, 3) writes 0, 1, 1. A length of 0
    // writes nothing.
    for (unsigned i = length; i-- > 0;) Bit((code >> i) & 1);
  }
  void Align() {
    while (count_ != 0) Bit(0);
  }
  void Byte(uint8_t byte) { Bits(byte, 8); }
  // A partly filled last byte is added to the copy only, with zeros in its upper bits, so writing
  // can go on afterwards.
  test::Bytes Bytes() const {
    test::Bytes out = bytes_;
    if (count_ != 0) out.push_back(current_);
    return out;
  }
  size_t BitCount() const { return bytes_.size() * 8 + count_; }

 private:
  void Bit(uint32_t bit) {
    current_ |= static_cast<uint8_t>(bit << count_);
    // Between calls count_ stays within 0 to 7, and 0 means that no byte is open; Align and Bytes
    // depend on this.
    if (++count_ == 8) {
      bytes_.push_back(current_);
      current_ = 0;
      count_ = 0;
    }
  }
  test::Bytes bytes_;
  uint8_t current_ = 0;
  unsigned count_ = 0;
};

// Canonical codes for the given lengths: shorter lengths first, equal lengths by value.
inline std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  // A symbol of length 0 has no code and keeps this 0.
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (unsigned len = 1; len <= 16; ++len) {
    for (size_t v = 0; v < lengths.size(); ++v) {
      if (lengths[v] == len) codes[v] = code++;
    }
    // Going one bit longer doubles the next free code. Lengths {2, 1, 2} give symbol 1 the code 0,
    // then 1 becomes 2, and symbols 0 and 2 get 10 and 11 in binary.
    code <<= 1;
  }
  return codes;
}

// A deflate64 stream writer for hand-built blocks.
class TDeflate64Writer {
 public:
  TBitWriter w;

  void Header(bool last, unsigned type) {
    w.Bits(last ? 1 : 0, 1);
    w.Bits(type, 2);
  }
  // The length field has 16 bits, so data may hold at most 65535 bytes. For 5 bytes the complement
  // is 0xFFFA, and badComplement makes it 0xFFFB by flipping the lowest bit.
  void Stored(bool last, const test::Bytes& data, bool badComplement = false) {
    Header(last, 0);
    w.Align();
    const uint32_t len = static_cast<uint32_t>(data.size());
    w.Bits(len, 16);
    w.Bits((~len & 0xFFFF) ^ (badComplement ? 1 : 0), 16);
    for (uint8_t b : data) w.Byte(b);
  }
  void Fixed(bool last) {
    Header(last, 1);
    std::vector<uint8_t> lit(288);
    // Symbols 286 and 287 stand for no data but need their lengths here: without them the 9-bit
    // codes would start at 396 instead of 400.
    for (int i = 0; i < 288; ++i) lit[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Use(lit, std::vector<uint8_t>(32, 5));
  }
  // A dynamic block header whose code-length code is complete (symbols 0-12 of 4 bits, 13-18 of
  // 5); symbols are the code-length symbols with their extra values (default: one per length).
  struct TLengthSymbol {
    unsigned symbol;
    unsigned extra = 0;
  };
  // lit needs 257 to 288 lengths and dist 1 to 32, because the header stores the counts less 257
  // and less 1 in 5 bits each. When symbols are given, they should spell out the same lengths,
  // since later codes are built from lit and dist.
  void Dynamic(bool last, const std::vector<uint8_t>& lit, const std::vector<uint8_t>& dist,
               std::vector<TLengthSymbol> symbols = {}) {
    Header(last, 2);
    w.Bits(static_cast<uint32_t>(lit.size() - 257), 5);
    w.Bits(static_cast<uint32_t>(dist.size() - 1), 5);
    w.Bits(19 - 4, 4);
    static const unsigned order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::vector<uint8_t> cl(19);
    // 13 codes of 4 bits and 6 of 5 bits fill the code space exactly: 13/16 + 6/32 = 1.
    for (int i = 0; i < 19; ++i) cl[i] = i < 13 ? 4 : 5;
    for (unsigned s : order) w.Bits(cl[s], 3);
    const std::vector<uint32_t> clCodes = CanonicalCodes(cl);
    if (symbols.empty()) {
      for (uint8_t l : lit) symbols.push_back({l});
      for (uint8_t l : dist) symbols.push_back({l});
    }
    for (const TLengthSymbol& s : symbols) {
      w.Code(clCodes[s.symbol], cl[s.symbol]);
      // The extra value is the repeat count less its base, which is 3 for symbols 16 and 17 and 11
      // for 18. Symbol 18 with extra 5 thus means 16 zero lengths.
      if (s.symbol == 16) w.Bits(s.extra, 2);
      if (s.symbol == 17) w.Bits(s.extra, 3);
      if (s.symbol == 18) w.Bits(s.extra, 7);
    }
    Use(lit, dist);
  }
  // Length codes and the end code share this alphabet, so Match and End come through here too.
  // at() throws when no table is set or the symbol lies outside it.
  void Literal(unsigned value) { w.Code(litCodes_.at(value), litLengths_.at(value)); }
  void End() { Literal(256); }
  // A length/distance pair by its codes and extra values (deflate64 tables).
  void Match(unsigned lengthCode, uint32_t lengthExtra, unsigned distanceCode,
             uint32_t distanceExtra) {
    Literal(lengthCode);
    w.Bits(lengthExtra, LengthExtraBits(lengthCode));
    w.Code(distCodes_.at(distanceCode), distLengths_.at(distanceCode));
    w.Bits(distanceExtra, DistanceExtraBits(distanceCode));
  }
  // A match by its length (3..65538) and distance (1..65536).
  void Copy(unsigned length, unsigned distance) {
    static const unsigned lbase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
    static const unsigned dbase[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                       17,   25,   33,   49,    65,    97,    129,   193,
                                       257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                       4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
    // Index 28 is length code 285, whose 16 extra bits reach every length above 258: 300 is
    // written as extra 297. Its base is 3, so the search for shorter lengths has to start at 27.
    unsigned lc = 28;
    if (length <= 258) {
      lc = 27;
      while (lbase[lc] > length) --lc;
    }
    // The search has no lower stop and relies on a distance of at least 1. Distance 50000 gives
    // code 31 with extra 847.
    unsigned dc = 31;
    while (dbase[dc] > distance) --dc;
    Match(257 + lc, length - lbase[lc], dc, distance - dbase[dc]);
  }
  static unsigned LengthExtraBits(unsigned code) {
    static const unsigned e[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
    return code >= 257 && code < 286 ? e[code - 257] : 0;
  }
  // Codes below 4 are split off because code - 2 would wrap around for 0 and 1.
  static unsigned DistanceExtraBits(unsigned code) { return code < 4 ? 0 : (code - 2) / 2; }
  test::Bytes Bytes() const { return w.Bytes(); }

 private:
  void Use(const std::vector<uint8_t>& lit, const std::vector<uint8_t>& dist) {
    litLengths_ = lit;
    distLengths_ = dist;
    litCodes_ = CanonicalCodes(lit);
    distCodes_ = CanonicalCodes(dist);
  }
  std::vector<uint8_t> litLengths_, distLengths_;
  std::vector<uint32_t> litCodes_, distCodes_;
};

// An implode stream writer: tree descriptions, then literals and matches with bit-inverted codes.
class TImplodeWriter {
 public:
  // Neither choice is written into the stream, so the decoder has to learn the same two settings
  // from the entry's flags.
  TImplodeWriter(bool literalTree, bool bigDictionary)
      : literalTree_(literalTree), bigDictionary_(bigDictionary) {}

  // Writes a tree description for the lengths (runs of up to 16 equal lengths per byte).
  static test::Bytes Description(const std::vector<uint8_t>& lengths) {
    test::Bytes bytes;
    for (size_t i = 0; i < lengths.size();) {
      size_t run = 1;
      while (run < 16 && i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
      // The high half holds the run less 1 and the low half the length less 1, so lengths must be
      // 1 to 16. 64 lengths of 6 become four bytes 0xF5, preceded by the count byte 3.
      bytes.push_back(static_cast<uint8_t>(((run - 1) << 4) | (lengths[i] - 1)));
      i += run;
    }
    bytes.insert(bytes.begin(), static_cast<uint8_t>(bytes.size() - 1));
    return bytes;
  }
  // Trees: 8-bit literals, and 6-bit length and distance codes unless given.
  void Trees(std::vector<uint8_t> literals = {}, std::vector<uint8_t> lengths = {},
             std::vector<uint8_t> distances = {}) {
    if (literals.empty()) literals.assign(256, 8);
    if (lengths.empty()) lengths.assign(64, 6);
    if (distances.empty()) distances.assign(64, 6);
    lit_ = literals;
    len_ = lengths;
    dist_ = distances;
    test::Bytes head;
    // The literal tree, when there is one, comes before the length and distance trees.
    if (literalTree_) head = Description(literals);
    for (const auto& l : {lengths, distances}) {
      test::Bytes d = Description(l);
      head.insert(head.end(), d.begin(), d.end());
    }
    for (uint8_t b : head) w.Byte(b);
  }
  void Literal(uint8_t value) {
    w.Bits(1, 1);
    if (literalTree_) {
      Inverted(CanonicalCodes(lit_)[value], lit_[value]);
    } else {
      w.Bits(value, 8);
    }
  }
  // A match of the given length and distance (the length code and its extra byte derived).
  void Match(unsigned length, unsigned distance) {
    const unsigned lowBits = bigDictionary_ ? 7 : 6;
    const unsigned minimum = literalTree_ ? 3 : 2;
    w.Bits(0, 1);
    // Distances are stored less 1 and split. With 6 low bits, distance 200 becomes 199, which is
    // low bits 7 and distance code 3. The code must stay below 64, which limits distances to 4096,
    // or 8192 with 7 low bits.
    w.Bits((distance - 1) & ((1u << lowBits) - 1), lowBits);
    const unsigned dcode = (distance - 1) >> lowBits;
    Inverted(CanonicalCodes(dist_)[dcode], dist_[dcode]);
    // Code 63 is always followed by an extra byte, even a zero one. Without a literal tree, length
    // 70 gives code 63 and extra 5. A length below the minimum would wrap around.
    const unsigned lcode = length - minimum >= 63 ? 63 : length - minimum;
    Inverted(CanonicalCodes(len_)[lcode], len_[lcode]);
    if (lcode == 63) w.Bits(length - minimum - 63, 8);
  }
  test::Bytes Bytes() const { return w.Bytes(); }
  TBitWriter w;

 private:
  // Inverting turns the first canonical code, all zeros, into all ones: code 0 of 6 bits is
  // written as 111111.
  void Inverted(uint32_t code, unsigned length) { w.Code(~code & ((1u << length) - 1), length); }
  bool literalTree_, bigDictionary_;
  std::vector<uint8_t> lit_, len_, dist_;
};

}  // namespace velmaret::test
