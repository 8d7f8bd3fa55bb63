#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/streams/entry_output.h"

namespace velmaret::cli {

// Standard output from its current place: writes whole blocks, and keeps why one failed.
class TStdoutStream32 : public TStream32 {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int LastWriteError() const override { return lastWriteError_; }

 private:
  int64_t written_ = 0;
  int lastWriteError_ = 0;
};

// Writes the decoded bytes of every entry of a run, one after the other, to standard output
// (extract -p), each through a fresh TStdoutStream32. Nothing else may go to standard output
// during the run.
class TStdoutEntryOutput : public TEntryOutput {
 public:
  TStream32* OpenEntry(const std::string&, const std::string&) override;
  bool CloseEntry(TStream32&) override { return true; }

 private:
  std::optional<TStdoutStream32> stream_;
};

}  // namespace velmaret::cli
