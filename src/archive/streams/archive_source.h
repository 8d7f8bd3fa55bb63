#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/streams/stream32.h"
#include "platform/file_system.h"

namespace velmaret {

// What was read of an archive file, kept between the operations that open it (detection, then
// the run) with the file's identity, so that the next one over the same unchanged file reads only
// what it has not read yet. No file stays open. Opening hands the blocks to the stream (or drops
// them, when the file is another by then); Keep takes back what the stream read.
class TArchiveSource {
 public:
  // Opens fileName at once; the stream starts with the kept blocks when the file opened is the
  // one they were read from. The stream's Handle() is -1 when the open failed.
  std::unique_ptr<TFileStream32> Open(const std::string& fileName, uint32_t mode);
  // The same, but while the file named is still the one the blocks were read from, it is opened
  // only when a read needs bytes they do not hold (see TFileStream32).
  std::unique_ptr<TFileStream32> OpenWhenNeeded(const std::string& fileName, uint32_t mode);
  // The next OpenWhenNeeded takes the file as the blocks were read, without a look at it by name
  // (see TFileStream32), for a caller that read it a moment ago.
  void TakeAsCurrent() { current_ = true; }
  // Keeps the blocks that stream read, with the identity of its file.
  void Keep(TFileStream32& stream);
  // Drops what is kept.
  void Forget() { *this = TArchiveSource(); }

 private:
  TFileIdentity identity_;
  std::vector<TReadBlock> blocks_;
  bool current_ = false;
};

}  // namespace velmaret
