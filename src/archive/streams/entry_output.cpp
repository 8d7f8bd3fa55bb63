#include "archive/streams/entry_output.h"

namespace velmaret {

int64_t TNullStream32::Seek(int64_t offset, int origin) {
  // Only the position at the end of what was written exists.
  if (origin == soFromBeginning && offset == written_) return written_;
  if ((origin == soFromCurrent || origin == soFromEnd) && offset == 0) return written_;
  return -1;
}

}  // namespace velmaret
