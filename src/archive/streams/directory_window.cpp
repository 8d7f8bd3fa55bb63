#include "archive/streams/directory_window.h"

#include <algorithm>
#include <cstring>

namespace velmaret {

int64_t TDirectoryWindow::Read(void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (position_ < windowStart_ || position_ >= windowStart_ + windowLength_) {
      window_.resize(kWindow);
      windowStart_ = position_;
      windowLength_ = 0;
      if (source_.Seek(position_, soFromBeginning) != position_) break;
      int64_t n = source_.Read(window_.data(), kWindow);
      if (n <= 0) break;
      windowLength_ = n;
    }
    int64_t n = std::min(count - done, windowStart_ + windowLength_ - position_);
    std::memcpy(out + done, window_.data() + (position_ - windowStart_), static_cast<size_t>(n));
    done += n;
    position_ += n;
  }
  return done;
}

int64_t TDirectoryWindow::Seek(int64_t offset, int origin) {
  int64_t base = position_;
  if (origin == soFromBeginning) {
    base = 0;
  } else if (origin == soFromEnd) {
    base = source_.Size();
    if (base < 0) return -1;
  } else if (origin != soFromCurrent) {
    return -1;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace velmaret
