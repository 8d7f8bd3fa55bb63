#include "archive/decoders/code_table.h"

#include <new>

namespace velmaret {

void FreeCodeTable(TCodeTableEntry* table) {
  while (table) {
    TCodeTableEntry* header = table - 1;
    table = header->t;
    delete[] header;
  }
}

int BuildCodeTable(const uint8_t* lengths, unsigned count, unsigned simpleCount,
                   const uint16_t* bases, const uint8_t* extras, unsigned tableBase,
                   TCodeTableEntry*& table, int& rootBits) {
  table = nullptr;
  if (count > kMaxCodes) return kCodeBad;

  // Codes per length.
  unsigned lengthCount[kMaxCodeBits + 1] = {};
  for (unsigned i = 0; i < count; ++i) {
    if (lengths[i] > kMaxCodeBits) return kCodeBad;
    ++lengthCount[lengths[i]];
  }
  if (lengthCount[0] == count) {
    rootBits = 0;
    return kCodeComplete;
  }

  int shortest = 1;
  while (lengthCount[shortest] == 0) ++shortest;
  int longest = kMaxCodeBits;
  while (lengthCount[longest] == 0) --longest;
  if (rootBits < shortest) rootBits = shortest;
  if (rootBits > longest) rootBits = longest;

  // Over-subscription; the codes still free at the longest length are added as dummies there,
  // so every table entry gets filled (the dummies become invalid entries).
  int freeCodes = 1 << shortest;
  for (int len = shortest; len < longest; ++len, freeCodes <<= 1) {
    freeCodes -= static_cast<int>(lengthCount[len]);
    if (freeCodes < 0) return kCodeBad;
  }
  freeCodes -= static_cast<int>(lengthCount[longest]);
  if (freeCodes < 0) return kCodeBad;
  lengthCount[longest] += static_cast<unsigned>(freeCodes);

  // Values sorted by length, then by value.
  unsigned offset[kMaxCodeBits + 2] = {};
  for (int len = 1; len < longest; ++len) offset[len + 1] = offset[len] + lengthCount[len];
  unsigned sorted[kMaxCodes];
  for (unsigned i = 0; i < count; ++i) {
    if (lengths[i] != 0) sorted[offset[lengths[i]]++] = i;
  }
  const unsigned realCodes = offset[longest];

  // A sub-table of the literal/length code never reaches past the end-of-block code's length.
  const int eobLength = count > 256 ? lengths[256] : kMaxCodeBits;

  TCodeTableEntry* stack[kMaxCodeBits + 1] = {};  // table of each level
  int levelBits[kMaxCodeBits + 2] = {};           // index width of each level, shifted by one
  unsigned levelCode[kMaxCodeBits + 1] = {};      // code prefix that selected each level's table
  int level = -1;
  int decoded = 0;  // bits decoded before the current level's table
  TCodeTableEntry* current = nullptr;
  unsigned currentSize = 0;
  TCodeTableEntry** link = &table;
  const unsigned* next = sorted;
  unsigned code = 0;  // the current code, bit-reversed

  auto bitsOf = [&](int lvl) { return levelBits[lvl + 1]; };

  for (int len = shortest; len <= longest; ++len) {
    for (unsigned left = lengthCount[len]; left > 0; --left) {
      // Open the tables this code needs.
      while (len > decoded + bitsOf(level)) {
        decoded += bitsOf(level);
        ++level;
        int limit = longest - decoded;
        if (limit > rootBits) limit = rootBits;
        int width = len - decoded;
        unsigned patterns = 1u << width;
        if (patterns > left) {
          // Too few codes of this length to fill a table this wide: widen while the codes of
          // the following lengths would fill the wider one.
          patterns -= left;
          const unsigned* more = &lengthCount[len];
          while (++width < limit) {
            patterns <<= 1;
            if (patterns <= *++more) break;
            patterns -= *more;
          }
        }
        if (decoded + width > eobLength && decoded < eobLength) width = eobLength - decoded;
        currentSize = 1u << width;
        levelBits[level + 1] = width;

        TCodeTableEntry* block = new (std::nothrow) TCodeTableEntry[currentSize + 1];
        if (!block) {
          FreeCodeTable(table);
          table = nullptr;
          return kCodeNoMemory;
        }
        block[0].e = 0;
        block[0].b = 0;
        block[0].t = nullptr;
        *link = block + 1;
        link = &block[0].t;
        current = block + 1;
        stack[level] = current;

        if (level > 0) {
          levelCode[level] = code;
          TCodeTableEntry up;
          up.b = static_cast<uint8_t>(bitsOf(level - 1));
          up.e = static_cast<uint8_t>(tableBase + width);
          up.t = current;
          unsigned index = (code & ((1u << decoded) - 1)) >> (decoded - bitsOf(level - 1));
          stack[level - 1][index] = up;
        }
      }

      TCodeTableEntry entry;
      entry.b = static_cast<uint8_t>(len - decoded);
      if (next >= sorted + realCodes) {
        entry.e = kInvalidCode;
        entry.n = 0;
      } else if (*next < simpleCount) {
        entry.e = static_cast<uint8_t>(*next < 256 ? tableBase : tableBase - 1);
        entry.n = static_cast<uint16_t>(*next++);
      } else {
        entry.e = extras[*next - simpleCount];
        entry.n = bases[*next - simpleCount];
        ++next;
      }
      const unsigned step = 1u << (len - decoded);
      for (unsigned i = code >> decoded; i < currentSize; i += step) current[i] = entry;

      // Next code of this length, counting in reversed bit order.
      unsigned bit = 1u << (len - 1);
      while (code & bit) {
        code ^= bit;
        bit >>= 1;
      }
      code ^= bit;

      // Back up over the tables that are full.
      while ((code & ((1u << decoded) - 1)) != levelCode[level]) {
        --level;
        decoded -= bitsOf(level);
        current = stack[level];
        currentSize = 1u << bitsOf(level);
      }
    }
  }

  rootBits = levelBits[1];
  return (freeCodes != 0 && longest != 1) ? kCodeIncomplete : kCodeComplete;
}

}  // namespace velmaret
