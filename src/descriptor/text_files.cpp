#include "descriptor/text_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor/in_out_error.h"
#include "platform/exception.h"

namespace velmaret {

TFileHandle::~TFileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

void TFileHandle::Close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) RaiseInOutError(errno, path_);
}

TTextWriter::TTextWriter(const TFileHandle& file, size_t bufferSize)
    : file_(file), buffer_(bufferSize > 0 ? bufferSize : 1) {}

TTextWriter::~TTextWriter() {
  // Best effort: the error that is already on its way is the one that counts.
  try {
    if (used_ > 0 && file_.Fd() >= 0) Flush();
  } catch (const EInOutError&) {
  }
}

void TTextWriter::Write(const char* data, size_t size) {
  if (size >= buffer_.size()) {
    Flush();
    WriteOut(data, size);
    return;
  }
  if (size > buffer_.size() - used_) Flush();
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void TTextWriter::Flush() {
  size_t used = used_;
  used_ = 0;
  WriteOut(buffer_.data(), used);
}

void TTextWriter::WriteOut(const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(file_.Fd(), data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error means the medium is full.
    if (n <= 0) RaiseInOutError(n < 0 ? errno : ENOSPC, file_.Path());
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace velmaret
