// Deflate64: deflate with a 65536-byte window, length code 285 as base 3 with 16 extra bits, and
// distance codes 30 and 31 (bases 32769 and 49153, 14 extra bits).
#include "archive/decoders/deflate64.h"

#include <algorithm>

#include "archive/decoders/code_table.h"
#include "archive/decoders/pull_input.h"

namespace velmaret {
namespace {

constexpr unsigned kBase = 32;  // table base: literal 32, end of block 31, links 33 and above
// A full window is written out and fill starts again at 0, while matches still reach back into the
// bytes left from the round before.
constexpr size_t kWindowSize = 65536;

// Length codes 257..287; 286 and 287 are invalid.
constexpr uint16_t kLengthBases[31] = {3,  4,   5,   6,   7,   8,   9,  10, 11, 13, 15,
                                       17, 19,  23,  27,  31,  35,  43, 51, 59, 67, 83,
                                       99, 115, 131, 163, 195, 227, 3,  0,  0};
// Indexed by symbol minus 257: symbol 265 is index 8, base 11 with 1 extra bit, so it covers
// lengths 11 and 12.
constexpr uint8_t kLengthExtras[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2,  2,  2, 2,
                                       3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};
constexpr uint16_t kDistanceBases[32] = {1,    2,    3,    4,     5,     7,     9,     13,
                                         17,   25,   33,   49,    65,    97,    129,   193,
                                         257,  385,  513,  769,   1025,  1537,  2049,  3073,
                                         4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
// Distance code 31 has base 49153 and 14 extra bits, so it reaches at most 49153 + 16383 = 65536,
// exactly the window size.
constexpr uint8_t kDistanceExtras[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};

// Run decodes streams, Block reads each block header, and Stored or Codes fill the window, with
// Fixed and Dynamic building the tables for Codes. The bit buffer and the window position live in
// in_ and carry over from block to block, so each block must leave both just after what it
// consumed and produced.
class TInflate64 {
 public:
  explicit TInflate64(TPullInput& in) : in_(in) {}

  int Run();

 private:
  int Block(bool& last);
  int Stored();
  int Fixed();
  int Dynamic();
  int Codes(const TCodeTable& literals, const TCodeTable& distances);

  // Reads n bits (n <= 16) from the general bit buffer.
  uint32_t Bits(unsigned n) {
    // Running out of input does not show in the value returned here; callers test Overrun() after
    // a group of reads, before they rely on the values.
    in_.NeedBits(n);
    uint32_t v = in_.bits.Peek(n);
    in_.DumpBits(n);
    return v;
  }

  TPullInput& in_;
};

int TInflate64::Run() {
  int status = kDecodeOk;
  for (;;) {
    // A further stream starts on the next byte boundary.
    in_.fill = 0;
    // Drops the unread rest of a partly used byte: with 13 bits held, 5 go and the next whole byte
    // stays.
    in_.DumpBits(in_.bits.count & 7);
    bool last = false;
    do {
      status = Block(last);
      // Tested before the status, so a cancel passes through the flush below and is answered as
      // kDecodeCancelled whatever the block returned. Other failures return without that flush.
      if (in_.Cancelled()) break;
      if (status != kDecodeOk) return status;
    } while (!last);
    status = in_.FlushWindow(in_.fill) ? kDecodeOk : kDecodeWriteFailed;
    in_.fill = 0;
    if (in_.Cancelled()) return kDecodeCancelled;
    // While declared bytes are still missing after a stream's last block, another stream is
    // expected to follow.
    if (status != kDecodeOk || in_.UncompressedLeft() <= 0) return status;
  }
}

int TInflate64::Block(bool& last) {
  last = Bits(1) != 0;
  const uint32_t type = Bits(2);
  // Comes before the switch so that a type read past the end of input counts as exhausted input,
  // not as an invalid block.
  if (in_.bits.Overrun()) return kDecodeInputExhausted;
  switch (type) {
    case 0:
      return Stored();
    case 1:
      return Fixed();
    case 2:
      return Dynamic();
    default:
      return kDecodeInvalidData;
  }
}

int TInflate64::Stored() {
  TBitReader& r = in_.bits;
  r.Dump(r.count & 7);
  uint32_t len = Bits(16);
  const uint32_t nlen = Bits(16);
  if (r.Overrun()) return kDecodeInputExhausted;
  // The second word must be the complement of the length: 5 goes with 0xFFFA. A length of 0 is
  // valid and copies nothing.
  if (nlen != (~len & 0xFFFF)) return kDecodeInvalidData;
  uint8_t* window = in_.Window();
  size_t stop = in_.StopIndex();
  while (len > 0 && !in_.Cancelled()) {
    size_t n;
    // Whole bytes already loaded must go out first, one per round; after that the rest is copied
    // straight from the input in larger pieces.
    if (r.count >= 8) {
      // Bytes already in the bit buffer.
      const uint8_t byte = static_cast<uint8_t>(r.buf);
      r.Dump(8);
      if (r.Overrun()) return kDecodeInputExhausted;
      if (in_.fill == stop) return kDecodeInvalidData;
      window[in_.fill] = byte;
      n = 1;
    } else {
      r.DropLookahead();
      if (r.next == r.end) in_.FillInput(r);
      if (r.next == r.end) return kDecodeInputExhausted;
      if (in_.fill == stop) return kDecodeInvalidData;
      // The tests above leave all three limits nonzero, so each round moves on. With 1000 bytes
      // left in the block and 300 on hand, 300 are copied and the next round refills the input.
      n = std::min<size_t>({len, static_cast<size_t>(r.end - r.next), stop - in_.fill});
      std::memcpy(window + in_.fill, r.next, n);
      r.next += n;
    }
    in_.fill += n;
    len -= static_cast<uint32_t>(n);
    if (in_.fill == kWindowSize) {
      if (!in_.FlushWindow(kWindowSize)) return kDecodeWriteFailed;
      in_.fill = 0;
      // The stop index holds for one window round, so it is taken again after each flush.
      stop = in_.StopIndex();
    }
  }
  return in_.Cancelled() ? kDecodeCancelled : kDecodeOk;
}

int TInflate64::Fixed() {
  uint8_t lengths[288];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  TCodeTable literals;
  literals.bits = 7;
  // The code is complete: 152 codes of 8 bits, 112 of 9 and 24 of 7 fill the code space exactly
  // (152/256 + 112/512 + 24/128 = 1).
  int status = BuildCodeTable(lengths, 288, 257, kLengthBases, kLengthExtras, kBase, literals.root,
                              literals.bits);
  if (status != kCodeComplete) return status;
  // All 32 five-bit distance codes: deflate64 encoders use codes 30 and 31 in fixed blocks too.
  std::fill(lengths, lengths + 32, 5);
  TCodeTable distances;
  distances.bits = 5;
  status = BuildCodeTable(lengths, 32, 0, kDistanceBases, kDistanceExtras, kBase, distances.root,
                          distances.bits);
  if (status > kCodeIncomplete) return kDecodeInvalidData;
  return Codes(literals, distances);
}

int TInflate64::Dynamic() {
  // The counts come to 257..288, 1..32 and 4..19, which the 320-entry arrays below can hold.
  const unsigned literalCount = Bits(5) + 257;
  const unsigned distanceCount = Bits(5) + 1;
  const unsigned lengthCodes = Bits(4) + 4;
  if (literalCount > 288 || distanceCount > 32) return kDecodeBadLengths;

  // Symbols whose length is not sent keep 0, which means unused.
  uint8_t lengths[288 + 32] = {};
  for (unsigned i = 0; i < lengthCodes; ++i)
    lengths[kLengthOrder[i]] = static_cast<uint8_t>(Bits(3));
  if (in_.bits.Overrun()) return kDecodeInputExhausted;
  TCodeTable lengthTable;
  lengthTable.bits = 7;
  if (BuildCodeTable(lengths, 19, 19, nullptr, nullptr, kBase, lengthTable.root,
                     lengthTable.bits) != kCodeComplete ||
      !lengthTable.root)
    return kDecodeInvalidData;

  // Literal and distance lengths form one sequence, so a repeat may run from the first set into
  // the second.
  const unsigned total = literalCount + distanceCount;
  uint8_t codeLengths[288 + 32] = {};
  unsigned previous = 0;
  for (unsigned i = 0; i < total;) {
    // Code lengths were read from 3 bits and are at most 7, so one look at the table is enough.
    // The full table width is peeked, but just the t->b bits of the code found are consumed.
    in_.NeedBits(static_cast<unsigned>(lengthTable.bits));
    const TCodeTableEntry* t =
        lengthTable.root + in_.bits.Peek(static_cast<unsigned>(lengthTable.bits));
    if (t->e == kInvalidCode) return InvalidCodeStatus(in_.bits, t);
    in_.DumpBits(t->b);
    const unsigned symbol = t->n;
    unsigned repeat;
    unsigned value;
    if (symbol < 16) {
      codeLengths[i++] = static_cast<uint8_t>(symbol);
      previous = symbol;
      if (in_.bits.Overrun()) return kDecodeInputExhausted;
      continue;
    } else if (symbol == 16) {
      repeat = 3 + Bits(2);
      value = previous;
    } else if (symbol == 17) {
      repeat = 3 + Bits(3);
      value = 0;
      // A symbol 16 that follows a run of zeros repeats zero, not the length before the run.
      previous = 0;
    } else {
      repeat = 11 + Bits(7);
      value = 0;
      previous = 0;
    }
    if (in_.bits.Overrun()) return kDecodeInputExhausted;
    // Keeps the fill inside the sequence: at i = 258 of 260, a repeat of 3 is refused. Symbol 18
    // answers another status than 16 and 17.
    if (i + repeat > total) return symbol == 18 ? kDecodeInvalidData : kDecodeBadLengths;
    std::fill(codeLengths + i, codeLengths + i + repeat, static_cast<uint8_t>(value));
    i += repeat;
  }
  lengthTable.Reset();

  TCodeTable literals;
  literals.bits = 9;
  if (BuildCodeTable(codeLengths, literalCount, 257, kLengthBases, kLengthExtras, kBase,
                     literals.root, literals.bits) != kCodeComplete ||
      !literals.root)
    return kDecodeInvalidData;
  TCodeTable distances;
  distances.bits = 6;
  // Unlike the literal code, the distance code may be incomplete, as in a block with a single
  // distance. Codes handles a table without a root.
  if (BuildCodeTable(codeLengths + literalCount, distanceCount, 0, kDistanceBases, kDistanceExtras,
                     kBase, distances.root, distances.bits) > kCodeIncomplete)
    return kDecodeInvalidData;
  return Codes(literals, distances);
}

int TInflate64::Codes(const TCodeTable& literalTable, const TCodeTable& distanceTable) {
  // The hot loop keeps the bit buffer and the window position in locals.
  TBitReader r = in_.bits;
  uint8_t* const window = in_.Window();
  size_t fill = in_.fill;
  size_t stop = in_.StopIndex();
  const TCodeTableEntry* const literals = literalTable.root;
  const unsigned literalBits = static_cast<unsigned>(literalTable.bits);
  const TCodeTableEntry* const distances = distanceTable.root;
  const unsigned distanceBits = static_cast<unsigned>(distanceTable.bits);
  int status;

  // The window write leaves the bit buffer alone, so r need not be handed back and forth.
  auto flush = [&]() {
    const bool ok = in_.FlushWindow(kWindowSize);
    fill = 0;
    stop = in_.StopIndex();
    return ok;
  };

  for (;;) {
    if (in_.Cancelled()) {
      status = kDecodeCancelled;
      break;
    }
    const TCodeTableEntry* t = LookUp<kBase, false>(in_, r, literals, literalBits);
    // Here e tells the kind of entry: kBase is a literal, kBase - 1 the end of the block,
    // kInvalidCode an unused code; any other value is the number of extra bits of a match length.
    unsigned e = t->e;
    if (e == kBase) {
      if (r.Overrun()) {
        status = kDecodeInputExhausted;
        break;
      }
      if (fill == stop) {
        status = kDecodeInvalidData;  // more output than the entry's size
        break;
      }
      window[fill++] = static_cast<uint8_t>(t->n);
      // Flushing at once keeps fill below kWindowSize whenever the loop starts again.
      if (fill == kWindowSize && !flush()) {
        status = kDecodeWriteFailed;
        break;
      }
      continue;
    }
    if (e == kBase - 1) {
      status = r.Overrun() ? kDecodeInputExhausted : kDecodeOk;
      break;
    }
    if (e == kInvalidCode) {
      status = InvalidCodeStatus(r, t);
      break;
    }
    in_.NeedBits(r, e);
    // Base 3 with 16 extra bits gives up to 65538, more than a whole window, so one match can need
    // a flush midway.
    size_t len = t->n + r.Peek(e);
    r.Dump(e);
    if (!distances) {
      status = r.Overrun() ? kDecodeInputExhausted : kDecodeInvalidData;
      break;
    }
    t = LookUp<kBase, false>(in_, r, distances, distanceBits);
    e = t->e;
    if (e == kInvalidCode) {
      status = InvalidCodeStatus(r, t);
      break;
    }
    in_.NeedBits(r, e);
    const size_t distance = t->n + r.Peek(e);
    r.Dump(e);
    if (r.Overrun()) {
      status = kDecodeInputExhausted;
      break;
    }
    bool tooLong = false;
    // UncompressedLeft() still includes the bytes waiting in the window. With 100 left and fill at
    // 90 the room is 10: a match of 20 copies 10 bytes, then ends as invalid data.
    const int64_t room = in_.UncompressedLeft() - static_cast<int64_t>(fill);
    if (static_cast<int64_t>(len) > room) {
      len = room > 0 ? static_cast<size_t>(room) : 0;
      tooLong = true;
    }
    status = CopyWindowMatch<kWindowSize>(window, fill, distance, len, [&] {
      if (in_.Cancelled()) {
        // With fill at 0, the flush in Run has nothing of this window left to write.
        fill = 0;  // dropped
        return kDecodeCancelled;
      }
      if (!flush()) return kDecodeWriteFailed;
      // A cancel taken up by the write ends the match: the rest of it is not produced.
      return in_.Cancelled() ? kDecodeCancelled : kDecodeOk;
    });
    if (status != kDecodeOk) break;
    if (tooLong) {
      status = kDecodeInvalidData;
      break;
    }
  }
  // Every exit from the loop is a break, so the position in input and window is handed back on
  // failures too; the next block header is read from here.
  in_.bits = r;
  in_.fill = fill;
  return status;
}

}  // namespace

int Inflate64(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry) {
  // The CRC register starts at all ones before the first window is written.
  host.Counters().RunningCrc32 = 0xFFFFFFFF;
  TPullInput in(host, archive, out, entry, kWindowSize);
  return TInflate64(in).Run();
}

bool Inflate64Entry(TDecodeHost& host, TStream32& archive, TStream32*& out,
                    const TEntryInfo& entry) {
  // A cancel gives false just like damaged data; Inflate64 tells them apart.
  return Inflate64(host, archive, out, entry) == kDecodeOk;
}

}  // namespace velmaret
