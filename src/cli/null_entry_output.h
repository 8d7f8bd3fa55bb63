#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/streams/entry_output.h"

namespace velmaret::cli {

// Takes every entry of a run to nowhere, each through a fresh TNullStream32, and keeps the
// number of bytes decoded for the last one.
class TNullEntryOutput : public TEntryOutput {
 public:
  TStream32* OpenEntry(const std::string&, const std::string&) override {
    stream_.emplace();
    return &*stream_;
  }
  bool CloseEntry(TStream32&) override { return true; }
  // The bytes decoded for the entry opened last, given once; -1 when none was opened since.
  int64_t TakeWritten() {
    int64_t written = stream_ ? stream_->Written() : -1;
    stream_.reset();
    return written;
  }

 private:
  std::optional<TNullStream32> stream_;
};

}  // namespace velmaret::cli
