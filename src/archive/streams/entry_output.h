#pragma once

#include <cstdint>
#include <string>

#include "archive/streams/stream32.h"

namespace velmaret {

// An output of the caller's choosing for the entries of a run, in place of files below
// ExtractDir. Everything else about an entry stays as for a file: the events, the overwrite
// rules, the decoding with its CRC and size checks, the error codes and the counters. Only the
// file's folders, creation, date and attributes are left out.
class TEntryOutput {
 public:
  virtual ~TEntryOutput() = default;
  // The stream that takes the decoded bytes of the entry about to be decoded. path is its output
  // path (CurrentFile), storedName its name as stored. Null fails the entry as a file that cannot
  // be created does ("Error opening file").
  virtual TStream32* OpenEntry(const std::string& path, const std::string& storedName) = 0;
  // The entry's data has been written, or decoding stopped. False fails the entry as a file that
  // cannot be closed does ("Error closing file").
  virtual bool CloseEntry(TStream32& stream) = 0;
};

// Takes every byte written and keeps none: decoding to nowhere.
class TNullStream32 : public TStream32 {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    if (count > 0) written_ += count;
    return count > 0 ? count : 0;
  }
  int64_t Seek(int64_t offset, int origin) override;
  int64_t Written() const { return written_; }

 private:
  int64_t written_ = 0;
};

}  // namespace velmaret
