#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/large_allocator.h"

namespace velmaret {

// The spans of the entries listed in one reading of a directory, each from the entry's local
// header to the end of its data (and of its data descriptor when there is one). They are kept
// apart: a span that overlaps one already taken is refused, so no two listed entries share a
// byte of the archive, which is what a zip bomb made of overlapping entries needs.
class TEntrySpans {
 public:
  // Takes [start, end) unless it overlaps a span already taken; false when it does.
  bool Take(uint64_t start, uint64_t end);
  // Makes room for count spans in advance.
  void Reserve(int64_t count);

 private:
  // Directories mostly list their entries in file order, so spans come in rising order and go
  // into a vector; the first one that does not moves them all into a map.
  using TSpan = std::pair<uint64_t, uint64_t>;  // start, end
  std::vector<TSpan, TLargeAllocator<TSpan>> rising_;
  std::map<uint64_t, uint64_t> spans_;  // start -> end, once out of order
};

}  // namespace velmaret
