#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/streams/entry_output.h"

namespace velmaret::cli {

// Takes every entry of a run to nowhere, each through a fresh TNullStream32.
class TNullEntryOutput : public TEntryOutput {
 public:
  TStream32* OpenEntry(const std::string&, const std::string&) override {
    stream_.emplace();
    return &*stream_;
  }
  bool CloseEntry(TStream32&) override { return true; }

 private:
  std::optional<TNullStream32> stream_;
};

}  // namespace velmaret::cli
