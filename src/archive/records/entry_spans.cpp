#include "archive/records/entry_spans.h"

#include <exception>
#include <iterator>

namespace velmaret {

bool TEntrySpans::Take(uint64_t start, uint64_t end) {
  if (spans_.empty()) {
    if (rising_.empty() || rising_.back().second <= start) {
      rising_.emplace_back(start, end);
      return true;
    }
    spans_.insert(rising_.begin(), rising_.end());
    rising_.clear();
    rising_.shrink_to_fit();
  }
  // The spans taken do not overlap one another, so only the neighbours of start can overlap:
  // the first span starting at or after it and the one before that.
  auto next = spans_.lower_bound(start);
  if (next != spans_.end() && next->first < end) return false;
  if (next != spans_.begin() && std::prev(next)->second > start) return false;
  spans_.emplace_hint(next, start, end);
  return true;
}

void TEntrySpans::Reserve(int64_t count) {
  if (!spans_.empty()) return;  // out of order already: the map takes the rest
  try {
    rising_.reserve(static_cast<size_t>(count));
  } catch (const std::exception&) {
    // Take grows the list as it goes.
  }
}

}  // namespace velmaret
