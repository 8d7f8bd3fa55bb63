// Explode: literals, match lengths and match distances coded with two or three Shannon-Fano
// trees stored at the start of the entry's data, over a 4096- or 8192-byte dictionary.
#include "archive/decoders/explode.h"

#include <algorithm>

#include "archive/decoders/code_table.h"
#include "archive/decoders/pull_input.h"

namespace velmaret {
namespace {

constexpr unsigned kBase = 16;  // table base: literal 16, links 17 and above
constexpr size_t kWindowSize = 32768;

struct TExplodeTables {
  uint16_t lengthBases2[64];  // two trees: minimum match 2
  uint16_t lengthBases3[64];  // three trees: minimum match 3
  uint16_t distanceBases4k[64];
  uint16_t distanceBases8k[64];
  uint8_t extras[64];  // code 63 of the length tree takes 8 more bits
  constexpr TExplodeTables()
      : lengthBases2(), lengthBases3(), distanceBases4k(), distanceBases8k(), extras() {
    for (int k = 0; k < 64; ++k) {
      lengthBases2[k] = static_cast<uint16_t>(2 + k);
      lengthBases3[k] = static_cast<uint16_t>(3 + k);
      distanceBases4k[k] = static_cast<uint16_t>(1 + 64 * k);
      distanceBases8k[k] = static_cast<uint16_t>(1 + 128 * k);
      extras[k] = k == 63 ? 8 : 0;
    }
  }
};
constexpr TExplodeTables kTables;

// Reads one stored tree description: a count byte, then bytes of (repeat - 1) << 4 | (length - 1).
int ReadTreeLengths(TPullInput& in, uint8_t* lengths, unsigned n) {
  const unsigned bytes = in.NextByte() + 1u;
  unsigned k = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    const unsigned byte = in.NextByte();
    if (in.ByteOverrun()) return kDecodeInputExhausted;
    const unsigned length = (byte & 15) + 1;
    const unsigned repeat = (byte >> 4) + 1;
    if (k + repeat > n) return kDecodeInvalidData;
    std::fill(lengths + k, lengths + k + repeat, static_cast<uint8_t>(length));
    k += repeat;
  }
  if (in.ByteOverrun()) return kDecodeInputExhausted;
  return k == n ? kDecodeOk : kDecodeInvalidData;
}

int ReadTree(TPullInput& in, unsigned n, const uint16_t* bases, TCodeTable& table) {
  uint8_t lengths[256];
  const int status = ReadTreeLengths(in, lengths, n);
  if (status != kDecodeOk) return status;
  if (BuildCodeTable(lengths, n, bases ? 0 : 256, bases, kTables.extras, kBase, table.root,
                     table.bits) != kCodeComplete)
    return kDecodeInvalidData;
  return kDecodeOk;
}

template <bool kLiteralTree>
int DecodeLoop(TPullInput& in, const TCodeTable& literalTable, const TCodeTable& lengthTable,
               const TCodeTable& distanceTable, unsigned lowBits) {
  TBitReader r = in.bits;
  uint8_t* const window = in.Window();
  size_t fill = 0;
  // Decoding goes as far as the low 32 bits of the size, read as signed, reach.
  int32_t left = static_cast<int32_t>(static_cast<uint32_t>(in.Entry().UncompressedSize));
  int status = kDecodeOk;

  // The window write leaves the bit buffer alone, so r need not be handed back and forth.
  auto flush = [&]() {
    const bool ok = in.FlushWindow(kWindowSize);
    fill = 0;
    return ok;
  };

  while (left > 0) {
    if (in.Cancelled()) break;
    in.NeedBits(r, 1);
    const bool literal = (r.buf & 1) != 0;
    r.Dump(1);
    if (literal) {
      uint8_t byte;
      if constexpr (kLiteralTree) {
        const TCodeTableEntry* t =
            LookUp<kBase, true>(in, r, literalTable.root, static_cast<unsigned>(literalTable.bits));
        if (t->e == kInvalidCode) {
          status = InvalidCodeStatus(r, t);
          break;
        }
        byte = static_cast<uint8_t>(t->n);
      } else {
        in.NeedBits(r, 8);
        byte = static_cast<uint8_t>(r.buf);
        r.Dump(8);
      }
      if (r.Overrun()) {
        status = kDecodeInputExhausted;
        break;
      }
      window[fill++] = byte;
      --left;
      if (fill == kWindowSize && !flush()) {
        status = kDecodeWriteFailed;
        break;
      }
      continue;
    }

    in.NeedBits(r, lowBits);
    const unsigned low = r.Peek(lowBits);
    r.Dump(lowBits);
    const TCodeTableEntry* t =
        LookUp<kBase, true>(in, r, distanceTable.root, static_cast<unsigned>(distanceTable.bits));
    if (t->e == kInvalidCode) {
      status = InvalidCodeStatus(r, t);
      break;
    }
    const size_t distance = low + t->n;
    t = LookUp<kBase, true>(in, r, lengthTable.root, static_cast<unsigned>(lengthTable.bits));
    if (t->e == kInvalidCode) {
      status = InvalidCodeStatus(r, t);
      break;
    }
    size_t len = t->n;
    if (t->e != 0) {
      in.NeedBits(r, 8);
      len += r.Peek(8);
      r.Dump(8);
    }
    if (r.Overrun()) {
      status = kDecodeInputExhausted;
      break;
    }
    // A last match longer than the bytes still expected stops at the entry's size.
    if (len > static_cast<size_t>(left)) len = static_cast<size_t>(left);
    left -= static_cast<int32_t>(len);

    // The window starts zeroed and is circular, so a distance reaching before the entry's first
    // byte copies zeros until the first window is written, and the window as it stands after.
    status = CopyWindowMatch<kWindowSize>(window, fill, distance, len,
                                          [&] { return flush() ? kDecodeOk : kDecodeWriteFailed; });
    if (status != kDecodeOk) break;
  }

  in.bits = r;
  if (in.Cancelled()) return kDecodeCancelled;
  if (status == kDecodeWriteFailed || status == kDecodeInvalidData) return status;
  if (!in.FlushWindow(fill)) return kDecodeWriteFailed;
  return status;
}

}  // namespace

int Explode(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry) {
  TPullInput in(host, archive, out, entry, kWindowSize);
  const bool literalTree = (entry.Flags & 4) != 0;
  const bool bigDictionary = (entry.Flags & 2) != 0;

  TCodeTable literals;
  TCodeTable lengths;
  TCodeTable distances;
  literals.bits = 9;
  lengths.bits = 7;
  distances.bits = entry.CompressedSize > 200000 ? 8 : 7;
  int status = kDecodeOk;
  if (literalTree) status = ReadTree(in, 256, nullptr, literals);
  if (status == kDecodeOk)
    status = ReadTree(in, 64, literalTree ? kTables.lengthBases3 : kTables.lengthBases2, lengths);
  if (status == kDecodeOk)
    status = ReadTree(in, 64, bigDictionary ? kTables.distanceBases8k : kTables.distanceBases4k,
                      distances);
  if (status != kDecodeOk) return status;

  const unsigned lowBits = bigDictionary ? 7 : 6;
  return literalTree ? DecodeLoop<true>(in, literals, lengths, distances, lowBits)
                     : DecodeLoop<false>(in, literals, lengths, distances, lowBits);
}

bool ExplodeEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry) {
  return Explode(host, archive, out, entry) == kDecodeOk;
}

}  // namespace velmaret
