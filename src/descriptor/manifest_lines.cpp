#include "descriptor/manifest_lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor/in_out_error.h"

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

TManifestReader::TManifestReader(const TFileHandle& file, size_t bufferSize)
    : file_(file), buffer_(bufferSize > 0 ? bufferSize : 1) {}

bool TManifestReader::Fill() {
  if (pos_ < end_) return true;
  if (ended_) return false;
  ssize_t n;
  do {
    n = ::read(file_.Fd(), buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseInOutError(errno, file_.Path());
  pos_ = 0;
  end_ = static_cast<size_t>(n);
  if (n == 0) ended_ = true;
  return n > 0;
}

void TManifestReader::SkipPastLineFeed() {
  while (Fill()) {
    const char* start = buffer_.data() + pos_;
    const void* lf = std::memchr(start, kLineFeed, end_ - pos_);
    if (lf) {
      pos_ += static_cast<size_t>(static_cast<const char*>(lf) - start) + 1;
      return;
    }
    pos_ = end_;
  }
}

bool TManifestReader::CopyLine(TTextWriter& out) {
  if (!Fill()) return false;
  if (buffer_[pos_] == kCtrlZ) {
    // The text ends here for good: nothing after it is read.
    pos_ = end_ = 0;
    ended_ = true;
    return false;
  }
  while (Fill()) {
    const char* data = buffer_.data();
    size_t run = FirstSpecial(data + pos_, end_ - pos_);
    out.Write(data + pos_, run);
    pos_ += run;
    if (pos_ == end_) continue;
    char c = data[pos_++];
    if (c == kLineFeed) break;
    if (c == kCtrlZ) {
      SkipPastLineFeed();
      break;
    }
    // A CR is never part of a line.
  }
  out.Write("\r\n", 2);
  return true;
}

}  // namespace velmaret
