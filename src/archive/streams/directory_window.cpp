#include "archive/streams/directory_window.h"

#include <algorithm>

namespace velmaret {

void TDirectoryWindow::Fill(int64_t pos, int64_t count) {
  const int64_t size = std::max(kWindow, count);
  if (static_cast<int64_t>(window_.size()) < size) window_.resize(static_cast<size_t>(size));
  const int64_t n = ReadAt(source_, pos, window_.data(), size);
  windowStart_ = pos;
  windowEnd_ = n > 0 ? pos + n : pos - 1;
  windowAtEnd_ = n < size;
}

}  // namespace velmaret
