#pragma once

#include <cstdint>
#include <vector>

#include "archive/streams/stream32.h"

namespace velmaret {

// A read-only view of a stream through its own window of 64 KiB: the central directory is read
// through it in large blocks while the local-header checks use the stream itself, so neither
// evicts the other's buffered bytes.
class TDirectoryWindow : public TStream32 {
 public:
  explicit TDirectoryWindow(TStream32& source) : source_(source) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, int origin) override;

 private:
  static constexpr int64_t kWindow = 65536;
  TStream32& source_;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  int64_t windowLength_ = 0;
  int64_t position_ = 0;
};

}  // namespace velmaret
