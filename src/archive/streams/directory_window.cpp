/*
 * Loads the window from the position asked for, growing its buffer only when a record needs more.
 */
#include "archive/streams/directory_window.h"

#include <algorithm>

namespace velmaret {

void TDirectoryWindow::Fill(int64_t pos, int64_t count) {
  const int64_t size = std::max(kWindow, count);
  if (windowSize_ < size) {
    window_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
    windowSize_ = size;
  }
  const int64_t n = ReadAt(source_, pos, window_.get(), size);
  windowStart_ = pos;
  // After an empty read the end lies before the start, so View finds no position inside and reads
  // again.
  windowEnd_ = n > 0 ? pos + n : pos - 1;
  windowAtEnd_ = n < size;
}

}  // namespace velmaret
