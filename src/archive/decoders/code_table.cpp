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

namespace {

// One build of BuildCodeTable: the codes counted and sorted by length, then entered into the
// tables level by level, each code in bit-reversed order.
class TCodeTableBuilder {
 public:
  TCodeTableBuilder(const uint8_t* lengths, unsigned count, unsigned simpleCount,
                    const uint16_t* bases, const uint8_t* extras, unsigned tableBase,
                    TCodeTableEntry*& table)
      : lengths_(lengths),
        count_(count),
        simpleCount_(simpleCount),
        bases_(bases),
        extras_(extras),
        tableBase_(tableBase),
        table_(table) {}

  int Build(int& rootBits) {
    table_ = nullptr;
    if (count_ > kMaxCodes || !CountLengths()) return kCodeBad;
    if (lengthCount_[0] == count_) {
      rootBits = 0;
      return kCodeComplete;
    }
    shortest_ = 1;
    while (lengthCount_[shortest_] == 0) ++shortest_;
    longest_ = kMaxCodeBits;
    while (lengthCount_[longest_] == 0) --longest_;
    if (rootBits < shortest_) rootBits = shortest_;
    if (rootBits > longest_) rootBits = longest_;
    rootBits_ = rootBits;
    if (!AddFreeCodes()) return kCodeBad;
    SortValues();
    if (!EnterCodes()) {
      FreeCodeTable(table_);
      table_ = nullptr;
      return kCodeNoMemory;
    }
    rootBits = levelBits_[1];
    return (freeCodes_ != 0 && longest_ != 1) ? kCodeIncomplete : kCodeComplete;
  }

 private:
  // Codes per length; false for a length above the longest there can be.
  bool CountLengths() {
    for (unsigned i = 0; i < count_; ++i) {
      if (lengths_[i] > kMaxCodeBits) return false;
      ++lengthCount_[lengths_[i]];
    }
    return true;
  }

  // False when the code is over-subscribed. The codes still free at the longest length are
  // added as dummies there, so every table entry gets filled (the dummies become invalid
  // entries).
  bool AddFreeCodes() {
    freeCodes_ = 1 << shortest_;
    for (int len = shortest_; len < longest_; ++len, freeCodes_ <<= 1) {
      freeCodes_ -= static_cast<int>(lengthCount_[len]);
      if (freeCodes_ < 0) return false;
    }
    freeCodes_ -= static_cast<int>(lengthCount_[longest_]);
    if (freeCodes_ < 0) return false;
    lengthCount_[longest_] += static_cast<unsigned>(freeCodes_);
    return true;
  }

  // Values sorted by length, then by value.
  void SortValues() {
    unsigned offset[kMaxCodeBits + 2] = {};
    for (int len = 1; len < longest_; ++len) offset[len + 1] = offset[len] + lengthCount_[len];
    for (unsigned i = 0; i < count_; ++i) {
      if (lengths_[i] != 0) sorted_[offset[lengths_[i]]++] = i;
    }
    realCodes_ = offset[longest_];
  }

  int BitsOf(int level) const { return levelBits_[level + 1]; }

  // Every code, shortest first; false when a table could not be allocated.
  bool EnterCodes() {
    // A sub-table of the literal/length code never reaches past the end-of-block code's length.
    eobLength_ = count_ > 256 ? lengths_[256] : kMaxCodeBits;
    next_ = sorted_;
    for (int len = shortest_; len <= longest_; ++len) {
      for (unsigned left = lengthCount_[len]; left > 0; --left) {
        if (!OpenTables(len, left)) return false;
        const TCodeTableEntry entry = EntryOfNext(len);
        const unsigned step = 1u << (len - decoded_);
        for (unsigned i = code_ >> decoded_; i < currentSize_; i += step) current_[i] = entry;
        StepCode(len);
        CloseFullTables();
      }
    }
    return true;
  }

  // Opens the tables a code of len bits needs, left of them still to come at this length.
  bool OpenTables(int len, unsigned left) {
    while (len > decoded_ + BitsOf(level_)) {
      decoded_ += BitsOf(level_);
      ++level_;
      if (!OpenTable(TableWidth(len, left))) return false;
    }
    return true;
  }

  // The index width of the table opened for a code of len bits at the current level.
  int TableWidth(int len, unsigned left) const {
    int limit = longest_ - decoded_;
    if (limit > rootBits_) limit = rootBits_;
    int width = len - decoded_;
    unsigned patterns = 1u << width;
    if (patterns > left) {
      // Too few codes of this length to fill a table this wide: widen while the codes of the
      // following lengths would fill the wider one.
      patterns -= left;
      const unsigned* more = &lengthCount_[len];
      while (++width < limit) {
        patterns <<= 1;
        if (patterns <= *++more) break;
        patterns -= *more;
      }
    }
    if (decoded_ + width > eobLength_ && decoded_ < eobLength_) width = eobLength_ - decoded_;
    return width;
  }

  // Allocates the current level's table, chains it to the others and links it from the level
  // above.
  bool OpenTable(int width) {
    currentSize_ = 1u << width;
    levelBits_[level_ + 1] = width;
    TCodeTableEntry* block = new (std::nothrow) TCodeTableEntry[currentSize_ + 1];
    if (!block) return false;
    block[0].e = 0;
    block[0].b = 0;
    block[0].t = nullptr;
    *link_ = block + 1;
    link_ = &block[0].t;
    current_ = block + 1;
    stack_[level_] = current_;
    if (level_ == 0) return true;
    levelCode_[level_] = code_;
    TCodeTableEntry up;
    up.b = static_cast<uint8_t>(BitsOf(level_ - 1));
    up.e = static_cast<uint8_t>(tableBase_ + width);
    up.t = current_;
    const unsigned index = (code_ & ((1u << decoded_) - 1)) >> (decoded_ - BitsOf(level_ - 1));
    stack_[level_ - 1][index] = up;
    return true;
  }

  // The entry of the next value in sorted order (an invalid one for the dummies).
  TCodeTableEntry EntryOfNext(int len) {
    TCodeTableEntry entry;
    entry.b = static_cast<uint8_t>(len - decoded_);
    if (next_ >= sorted_ + realCodes_) {
      entry.e = kInvalidCode;
      entry.n = 0;
    } else if (*next_ < simpleCount_) {
      entry.e = static_cast<uint8_t>(*next_ < 256 ? tableBase_ : tableBase_ - 1);
      entry.n = static_cast<uint16_t>(*next_++);
    } else {
      entry.e = extras_[*next_ - simpleCount_];
      entry.n = bases_[*next_ - simpleCount_];
      ++next_;
    }
    return entry;
  }

  // The next code of this length, counting in reversed bit order.
  void StepCode(int len) {
    unsigned bit = 1u << (len - 1);
    while (code_ & bit) {
      code_ ^= bit;
      bit >>= 1;
    }
    code_ ^= bit;
  }

  // Backs up over the tables that are full.
  void CloseFullTables() {
    while ((code_ & ((1u << decoded_) - 1)) != levelCode_[level_]) {
      --level_;
      decoded_ -= BitsOf(level_);
      current_ = stack_[level_];
      currentSize_ = 1u << BitsOf(level_);
    }
  }

  const uint8_t* lengths_;
  const unsigned count_;
  const unsigned simpleCount_;
  const uint16_t* bases_;
  const uint8_t* extras_;
  const unsigned tableBase_;
  TCodeTableEntry*& table_;

  unsigned lengthCount_[kMaxCodeBits + 1] = {};
  int shortest_ = 1;
  int longest_ = kMaxCodeBits;
  int rootBits_ = 0;
  int freeCodes_ = 0;
  unsigned sorted_[kMaxCodes];
  unsigned realCodes_ = 0;
  int eobLength_ = kMaxCodeBits;

  TCodeTableEntry* stack_[kMaxCodeBits + 1] = {};  // table of each level
  int levelBits_[kMaxCodeBits + 2] = {};           // index width of each level, shifted by one
  unsigned levelCode_[kMaxCodeBits + 1] = {};      // code prefix that selected each level's table
  int level_ = -1;
  int decoded_ = 0;  // bits decoded before the current level's table
  TCodeTableEntry* current_ = nullptr;
  unsigned currentSize_ = 0;
  TCodeTableEntry** link_ = &table_;
  const unsigned* next_ = nullptr;
  unsigned code_ = 0;  // the current code, bit-reversed
};

}  // namespace

int BuildCodeTable(const uint8_t* lengths, unsigned count, unsigned simpleCount,
                   const uint16_t* bases, const uint8_t* extras, unsigned tableBase,
                   TCodeTableEntry*& table, int& rootBits) {
  return TCodeTableBuilder(lengths, count, simpleCount, bases, extras, tableBase, table)
      .Build(rootBits);
}

}  // namespace velmaret
