#include "descriptor/manifest_lines.h"

#include <cstring>

namespace velmaret {

namespace {

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kCtrlZ = 26;

// The length of the run before the first LF, CR or Ctrl-Z (size when there is none). Three
// memchr scans bounded by the line's end keep the copy at memory speed.
size_t FirstSpecial(const char* data, size_t size) {
  size_t limit = size;
  if (const void* lf = std::memchr(data, kLineFeed, limit))
    limit = static_cast<size_t>(static_cast<const char*>(lf) - data);
  if (const void* cr = std::memchr(data, kCarriageReturn, limit))
    limit = static_cast<size_t>(static_cast<const char*>(cr) - data);
  if (const void* z = std::memchr(data, kCtrlZ, limit))
    limit = static_cast<size_t>(static_cast<const char*>(z) - data);
  return limit;
}

}  // namespace

void TManifestLines::Feed(const char* data, size_t size) {
  const char* end = data + size;
  while (data < end && !ended_) {
    if (skipping_) {
      const void* lf = std::memchr(data, kLineFeed, static_cast<size_t>(end - data));
      if (!lf) return;
      data = static_cast<const char*>(lf) + 1;
      skipping_ = false;
      atLineStart_ = true;
      continue;
    }
    if (atLineStart_) {
      // The text ends here for good: nothing after it is read.
      if (*data == kCtrlZ) {
        ended_ = true;
        return;
      }
      atLineStart_ = false;
      inLine_ = true;
    }
    size_t run = FirstSpecial(data, static_cast<size_t>(end - data));
    if (run > 0) sink_.LineBytes(data, run);
    data += run;
    if (data == end) return;
    char c = *data++;
    if (c == kCarriageReturn) continue;  // never part of a line
    sink_.LineEnd();
    inLine_ = false;
    if (c == kLineFeed)
      atLineStart_ = true;
    else
      skipping_ = true;  // a Ctrl-Z inside the line
  }
}

void TManifestLines::Finish() {
  if (finished_) return;
  if (inLine_) sink_.LineEnd();
  inLine_ = false;
  ended_ = finished_ = true;
  sink_.TextEnd();
}

}  // namespace velmaret
