#include "archive/decoders/unshrink.h"

#include <algorithm>

#include "archive/error_codes.h"

namespace velmaret {

namespace {

constexpr int kControlCode = 256;
constexpr int kFirstFree = 257;

}  // namespace

TUnshrinkDecoder::TUnshrinkDecoder() {
  freeListChanged_ = 0;
  Reset();
}

void TUnshrinkDecoder::Reset() {
  for (int c = 0; c <= highestChanged_; ++c) {
    nodes_[c].parent = -1;
    nodes_[c].suffix = c < 256 ? static_cast<uint8_t>(c) : 0;
    childCount_[c] = 0;
  }
  for (int i = freeListChanged_; i < kCodes - kFirstFree; ++i)
    freeList_[i] = static_cast<uint16_t>(i + kFirstFree);
  nextFree_ = kFirstFree;
  highestChanged_ = -1;
  freeListChanged_ = kCodes - kFirstFree;
}

void TUnshrinkDecoder::PartialClear() {
  int n = 0;
  for (int c = kFirstFree; c < kCodes; ++c) {
    cleared_[n] = static_cast<uint16_t>(c);  // kept only when childless; no branch to mispredict
    n += childCount_[c] == 0;
  }
  // Handed back from the largest down, so the smallest freed code comes out first. The codes
  // freed that were never used keep their initial values.
  nextFree_ = kCodes;
  freeListChanged_ = std::min(freeListChanged_, kCodes - n - kFirstFree);
  while (n > 0) {
    const int c = cleared_[--n];
    const int parent = nodes_[c].parent;
    if (parent >= 0) --childCount_[parent];
    nodes_[c].parent = -1;
    nodes_[c].suffix = 0;
    childCount_[c] = 0;
    --nextFree_;
    freeList_[nextFree_ - kFirstFree] = static_cast<uint16_t>(c);
  }
}

void TUnshrinkDecoder::UnshrinkEntry(TByteLayer& layer) {
  Reset();
  const uint64_t size = layer.Entry().UncompressedSize;
  int last = layer.ReadBits(9);
  if (last < 0) {
    layer.RaiseDecodeError(kBadBlock);
    return;
  }
  uint8_t first = static_cast<uint8_t>(last & 0xFF);
  if (layer.OutputCount() < size) layer.PutByte(first);
  int width = 9;

  // Output stops at the entry's declared size: a stream that would give more is cut there.
  while (layer.OutputCount() < size) {
    const int code = layer.ReadBits(width);
    if (code < 0) break;
    if (code == kControlCode) {
      const int sub = layer.ReadBits(width);
      if (sub == 1) {
        ++width;
      } else if (sub == 2) {
        PartialClear();
      } else {
        layer.RaiseDecodeError(kBadBlock);
        return;
      }
      continue;
    }
    if (code >= kCodes) {
      layer.RaiseDecodeError(kBadBlock);
      return;
    }

    // The string is built backwards from the end of the stack, so it lies there in order.
    int sp = kStackEnd;
    int cur = code;
    if (code > kControlCode && nodes_[code].parent < 0) {
      // A code not yet defined: the previous string followed by its own first byte.
      stack_[--sp] = first;
      cur = last;
    }
    while (cur > kControlCode) {
      if (sp == kStackEnd - kCodes) {
        layer.FlushOutput();
        layer.RaiseDecodeError(kStackOverflow);
        return;
      }
      stack_[--sp] = nodes_[cur].suffix;
      cur = nodes_[cur].parent;
    }
    if (cur < 0) {
      // The chain ran into a code that was never defined: no encoder writes that.
      layer.RaiseDecodeError(kBadBlock);
      return;
    }
    first = nodes_[cur].suffix;

    stack_[--sp] = first;  // the slot before the stack proper is always there for it
    const uint64_t room = size - layer.OutputCount();
    const int length = kStackEnd - sp;
    if (static_cast<uint64_t>(length) >= room) {
      layer.PutBytes(stack_ + sp, static_cast<int>(room));
      break;
    }
    // Most strings are a few bytes long: the stack has room after its end for a fixed-size copy.
    if (length <= TByteLayer::kShortString)
      layer.PutShortString(stack_ + sp, length);
    else
      layer.PutBytes(stack_ + sp, length);

    if (nextFree_ < kCodes) {
      const int fresh = freeList_[nextFree_ - kFirstFree];
      ++nextFree_;
      nodes_[fresh].parent = static_cast<int16_t>(last);
      nodes_[fresh].suffix = first;
      ++childCount_[last];
      highestChanged_ = std::max({highestChanged_, fresh, last});
    }
    last = code;
  }
}

}  // namespace velmaret
