#pragma once

#include "archive/decoders/byte_layer.h"

namespace velmaret {

// Method 1 (shrinking: LZW with 9-bit codes growing on request, and partial clearing). Decodes the
// entry's data through layer until the bits end, a damaged code stops it ("Bad block", "Stack
// overflow", raised through the host), or UncompressedSize bytes have been put out. The tables
// live in the object; make one per entry.
class TUnshrinkDecoder {
 public:
  static constexpr int kCodes = 8192;

  void UnshrinkEntry(TByteLayer& layer);

 private:
  // Frees every code that has no child, so the smallest is handed out first.
  void PartialClear();
  void Reset();

  struct TNode {
    int16_t parent;  // -1: none
    uint8_t suffix;
  };
  TNode nodes_[kCodes];
  uint16_t childCount_[kCodes];
  uint16_t freeList_[kCodes];  // entry for next-free index i at i - 257
  int nextFree_ = 257;
  // A code's string, built from the end: kCodes bytes of stack and one more for its first byte.
  static constexpr int kStackEnd = kCodes + 1;
  uint8_t stack_[kStackEnd];
  uint16_t cleared_[kCodes];  // the codes a partial clear collects
};

}  // namespace velmaret
