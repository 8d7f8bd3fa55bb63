#pragma once

#include "archive/decoders/byte_layer.h"

namespace velmaret {

// Methods 2 to 5 (reducing with compression factor 1 to 4; the method is the entry's): follower
// sets, then probabilistic bytes fed to the run-length/distance state machine through the 4096-
// byte window, until UncompressedSize bytes are out or the data ends. The tables live in the
// object; make one per entry.
//
// A set may announce up to 63 followers (6 bits); all of them are read and kept, and an index
// past the count selects a slot the entry did not fill, which holds 0. So every index stays in
// the set whatever the data says.
class TUnreduceDecoder {
 public:
  static constexpr int kSlots = 64;

  void UnreduceEntry(TByteLayer& layer);

 private:
  void ReadFollowerSets(TByteLayer& layer);

  uint8_t count_[256];
  uint8_t indexBits_[256];
  uint8_t followers_[256][kSlots];
};

// The bits of a follower index for a set of count followers (count 1 to 255).
int FollowerBits(int count);

}  // namespace velmaret
