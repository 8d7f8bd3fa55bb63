#pragma once

#include <cstdint>
#include <memory>

#include "archive/streams/stream32.h"

namespace velmaret {

// A window over a stream for walking the central directory: records are handed out as pointers
// into the window, which is refilled from the source in blocks of 64 KiB (or the size of the
// record asked for, when that is larger), so a record costs neither a copy nor a call into the
// source. The local-header checks go to the source itself, whose own buffering this leaves alone.
class TDirectoryWindow {
 public:
  explicit TDirectoryWindow(TStream32& source) : source_(source) {}

  // The bytes of the source from pos on, at least count of them where the source has them;
  // available is set to how many there are (fewer at the end of the source, 0 at a position that
  // cannot be read). The pointer stays good until the next call.
  const uint8_t* View(int64_t pos, int64_t count, int64_t& available) {
    if (pos < windowStart_ || pos > windowEnd_ || (pos + count > windowEnd_ && !windowAtEnd_))
      Fill(pos, count);
    available = pos >= windowStart_ && pos <= windowEnd_ ? windowEnd_ - pos : 0;
    return window_.get() + (available > 0 ? pos - windowStart_ : 0);
  }

 private:
  static constexpr int64_t kWindow = kFileBlockSize;
  // A window's read must not go through a handle stream's read-ahead blocks, which would copy
  // the directory twice.
  static_assert(kWindow >= THandleStream32::kReadAhead);
  void Fill(int64_t pos, int64_t count);

  TStream32& source_;
  // Left uninitialised: only bytes read into it are handed out, and a walk over a small
  // directory need not clear 64 KiB first.
  std::unique_ptr<uint8_t[]> window_;
  int64_t windowSize_ = 0;
  int64_t windowStart_ = 0;
  int64_t windowEnd_ = -1;    // no window yet
  bool windowAtEnd_ = false;  // the window ends where the source does
};

}  // namespace velmaret
