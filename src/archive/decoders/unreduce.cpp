/*
 * Expands an entry in two layers. A byte is first decoded, either as an index into the follower
 * set of the byte before it or as eight plain bits, and then drives a state machine that emits
 * literals or copies matches from the window. The follower sets precede the data and are read
 * once, from set 255 down to 0.
 */
#include "archive/decoders/unreduce.h"

#include <algorithm>
#include <cstring>

namespace velmaret {

namespace {

constexpr int kMarker = 144;

enum TReduceState { rsNormal, rsAfterMarker, rsExtraLength, rsDistance };

}  // namespace

// The width that holds count - 1, at least 1: 5 followers take 3 bits. The limit of 6 keeps an
// index below kSlots.
int FollowerBits(int count) {
  if (count <= 2) return 1;
  if (count <= 4) return 2;
  if (count <= 8) return 3;
  if (count <= 16) return 4;
  if (count <= 32) return 5;
  return 6;
}

void TUnreduceDecoder::ReadFollowerSets(TByteLayer& layer) {
  std::memset(followers_, 0, sizeof followers_);
  for (int set = 255; set >= 0; --set) {
    // A failed read gives 255 here; the reads after it fail too.
    const int count = layer.ReadBits(6) & 0xFF;
    count_[set] = static_cast<uint8_t>(count);
    indexBits_[set] = static_cast<uint8_t>(count > 0 ? FollowerBits(count) : 0);
    for (int i = 0; i < count; ++i) {
      const uint8_t follower = static_cast<uint8_t>(layer.ReadBits(8) & 0xFF);
      // A count of 255 would run past the 64 slots.
      if (i < kSlots) followers_[set][i] = follower;
    }
  }
}

void TUnreduceDecoder::UnreduceEntry(TByteLayer& layer) {
  const int method = std::clamp<int>(static_cast<int>(layer.Entry().Method), 2, 5);
  // The byte after a marker is split in two: for method 4 the low 5 bits (mask 31) are the length
  // and the upper 3 the high part of the distance. So 0xE3 followed by 16 copies 3 + 3 bytes from
  // 7 * 256 + 16 + 1 = 1809 back.
  const int lengthMask = 0xFF >> (method - 1);
  const int distanceShift = 9 - method;
  const uint64_t size = layer.Entry().UncompressedSize;

  ReadFollowerSets(layer);

  TReduceState state = rsNormal;
  int v = 0;
  int length = 0;
  int last = 0;
  while (layer.OutputCount() < size) {
    int c;
    if (count_[last] > 0) {
      const int flag = layer.ReadBits(1);
      if (flag < 0) break;
      if (flag == 0) {
        const int index = layer.ReadBits(indexBits_[last]);
        if (index < 0) break;
        c = followers_[last][index];
      } else {
        c = layer.ReadBits(8);
        if (c < 0) break;
      }
    } else {
      c = layer.ReadBits(8);
      if (c < 0) break;
    }

    switch (state) {
      case rsNormal:
        if (c == kMarker)
          state = rsAfterMarker;
        else
          layer.PutWindowByte(static_cast<uint8_t>(c));
        break;
      case rsAfterMarker:
        if (c == 0) {
          layer.PutWindowByte(kMarker);
          state = rsNormal;
        } else {
          v = c;
          length = c & lengthMask;
          // A length field of all ones means that one more byte is added to it before the
          // distance.
          state = length == lengthMask ? rsExtraLength : rsDistance;
        }
        break;
      case rsExtraLength:
        length += c;
        state = rsDistance;
        break;
      case rsDistance: {
        const int distance = ((v >> distanceShift) << 8) + c + 1;
        // A match never runs past the entry's declared size.
        const uint64_t room = size - layer.OutputCount();
        const int count = static_cast<int>(std::min<uint64_t>(length + 3, room));
        layer.CopyFromWindow(distance, count);
        state = rsNormal;
        break;
      }
    }
    // The follower context is the decoded byte itself, markers, lengths and distances included,
    // not the last byte written to the output.
    last = c;
  }
}

}  // namespace velmaret
