/*
 * Sends entry bytes to standard output with write itself, past the buffer of stdio, and tracks
 * only how many have gone out.
 */
#include "cli/stdout_entry_output.h"

#include <unistd.h>

#include <cerrno>

namespace velmaret::cli {

TStream32* TStdoutEntryOutput::OpenEntry(const std::string&, const std::string&) {
  // Replaces the previous entry's stream, so the count starts at zero again and a pointer to the
  // old one must not be used.
  stream_.emplace();
  return &*stream_;
}

int64_t TStdoutStream32::Write(const void* buffer, int64_t count) {
  const char* at = static_cast<const char*>(buffer);
  int64_t done = 0;
  lastWriteError_ = 0;
  while (done < count) {
    const ssize_t n = ::write(STDOUT_FILENO, at + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno and could repeat forever, so it ends as EIO.
    if (n <= 0) {
      lastWriteError_ = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  written_ += done;
  return done;
}

int64_t TStdoutStream32::Seek(int64_t offset, int origin) {
  // A pipe has no positions: only the end of what was written is there.
  if (origin == soFromBeginning && offset == written_) return written_;
  if ((origin == soFromCurrent || origin == soFromEnd) && offset == 0) return written_;
  return -1;
}

}  // namespace velmaret::cli
