#pragma once

#include <cstdint>

namespace velmaret {

// One entry of a decoding table. With the table base B of the build: e = B is a literal (n below
// 256), e = B - 1 the end-of-block value 256, e = B + k a link to the sub-table t indexed by k more
// bits, e = kInvalidCode a bit pattern no code reaches, and any other e (0 to 16) a length or
// distance base n followed by e extra bits. b is the number of code bits this entry consumes.
struct TCodeTableEntry {
  uint8_t e;
  uint8_t b;
  union {
    uint16_t n;
    TCodeTableEntry* t;
  };
};

constexpr uint8_t kInvalidCode = 99;
constexpr int kMaxCodeBits = 16;
constexpr unsigned kMaxCodes = 288;

// Results of BuildCodeTable.
constexpr int kCodeComplete = 0;
constexpr int kCodeIncomplete = 1;
constexpr int kCodeBad = 2;  // over-subscribed, a length above 16, or more than kMaxCodes codes
constexpr int kCodeNoMemory = 3;

// Builds the decoding tables of the canonical code given by lengths[0..count-1] (0 = unused).
// Values below simpleCount stand for themselves; a value v above them takes bases[v -
// simpleCount] and extras[v - simpleCount]. Codes are entered bit-reversed, so the tables are
// indexed by the next bits of an LSB-first bit buffer. rootBits asks for the root table's index
// width and returns the width used (0 for an empty table). An incomplete code has its unreached
// entries marked invalid. On a status other than 0 or 1, table is null.
int BuildCodeTable(const uint8_t* lengths, unsigned count, unsigned simpleCount,
                   const uint16_t* bases, const uint8_t* extras, unsigned tableBase,
                   TCodeTableEntry*& table, int& rootBits);

// Frees every table of one build (they are chained through their header entries).
void FreeCodeTable(TCodeTableEntry* table);

// Owns the tables of one build.
class TCodeTable {
 public:
  TCodeTable() = default;
  TCodeTable(const TCodeTable&) = delete;
  TCodeTable& operator=(const TCodeTable&) = delete;
  ~TCodeTable() { FreeCodeTable(root); }
  void Reset() {
    FreeCodeTable(root);
    root = nullptr;
    bits = 0;
  }
  TCodeTableEntry* root = nullptr;
  int bits = 0;
};

}  // namespace velmaret
