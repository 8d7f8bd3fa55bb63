#pragma once

#include "archive/streams/stream32.h"
#include "platform/file_system.h"

namespace velmaret {

// An entry's output file: a handle stream that owns its handle and can tell whether closing it
// succeeded. The file was just created, or emptied: it starts at 0 without asking the handle.
class TOutputFile : public THandleStream32 {
 public:
  explicit TOutputFile(int handle) : THandleStream32(handle, 0, -1) {}
  ~TOutputFile() override {
    if (handle_ >= 0) FileClose(handle_);
    handle_ = -1;
  }
  bool Close() {
    int handle = handle_;
    handle_ = -1;
    return FileClose(handle);
  }
};

}  // namespace velmaret
