#pragma once

#include "archive/decoders/byte_layer.h"

namespace velmaret {

// Method 1 (shrinking: LZW with 9-bit codes growing on request, and partial clearing). Decodes the
// entry's data through layer until the bits end, a damaged code stops it ("Bad block", "Stack
// overflow", raised through the host), or UncompressedSize bytes have been put out. The tables
// live in the object; one object may decode the entries of a run one after another, each starting
// from the initial tables.
class TUnshrinkDecoder {
 public:
  static constexpr int kCodes = 8192;

  TUnshrinkDecoder();
  void UnshrinkEntry(TByteLayer& layer);

 private:
  // Frees every code that has no child, so the smallest is handed out first.
  void PartialClear();
  // Puts back the initial tables. Most entries are small and use few codes: only the codes up to
  // the highest one the previous entry changed, and the part of the free list a partial clear
  // rewrote, are set again.
  void Reset();

  struct TNode {
    int16_t parent;  // -1: none
    uint8_t suffix;
  };
  TNode nodes_[kCodes];
  uint16_t childCount_[kCodes];
  uint16_t freeList_[kCodes];  // entry for next-free index i at i - 257
  int nextFree_ = 257;
  int highestChanged_ = kCodes - 1;     // no code above it differs from the initial tables
  int freeListChanged_ = kCodes - 257;  // no free-list entry from here on was rewritten
  // A code's string, built from the end: kCodes bytes of stack and one more for its first byte,
  // and room after the end for the short strings' fixed-size copy.
  static constexpr int kStackEnd = kCodes + 1;
  uint8_t stack_[kStackEnd + TByteLayer::kShortString];
  uint16_t cleared_[kCodes];  // the codes a partial clear collects
};

}  // namespace velmaret
