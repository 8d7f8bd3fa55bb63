/*
 * Gathers bytes in one growing buffer and writes them at offset_, which moves on by what each
 * write took. In holding mode the buffer is the whole text until open_ yields a descriptor; from
 * then on the writer works like one given a file at the start. Once error_ is set nothing clears
 * it, not even Restart. No destructor flushes or closes, so the last Write needs a Flush after it,
 * and the descriptor stays the caller's to close.
 */
#include "platform/buffered_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace velmaret {

namespace {

constexpr size_t kFirstBufferSize = 4096;

}  // namespace

TBufferedWriter::TBufferedWriter(int fd, size_t bufferSize)
    : fd_(fd),
      bufferSize_(bufferSize > 0 ? bufferSize : 1),
      buffer_(std::min(bufferSize_, kFirstBufferSize)) {}

TBufferedWriter::TBufferedWriter(std::function<int()> open, size_t holdBytes, size_t bufferSize)
    : fd_(-1),
      open_(std::move(open)),
      holdBytes_(holdBytes),
      bufferSize_(bufferSize > 0 ? bufferSize : 1),
      buffer_(std::min(bufferSize_, kFirstBufferSize)) {}

bool TBufferedWriter::Write(const char* data, size_t size) {
  if (error_ != 0) return false;
  if (Holding()) {
    if (used_ + size <= holdBytes_) {
      if (used_ + size > buffer_.size())
        buffer_.resize(std::max(used_ + size, std::min(holdBytes_, buffer_.size() * 2)));
      std::memcpy(buffer_.data() + used_, data, size);
      used_ += size;
      return true;
    }
    // The text outgrows memory: it goes on in the file, from its start.
    errno = 0;
    // The held bytes stay in the buffer and offset_ is still 0, so the next flush puts them at the
    // file's start.
    fd_ = open_();
    if (fd_ < 0) {
      error_ = errno != 0 ? errno : EBADF;
      return false;
    }
  }
  // With 4000 of 4096 bytes used and 5000 more to come, 8192 is still too small, so the buffer
  // doubles twice, to 16384.
  while (size > buffer_.size() - used_ && buffer_.size() < bufferSize_)
    buffer_.resize(std::min(bufferSize_, buffer_.size() * 2));
  if (size > buffer_.size() - used_) {
    if (!Flush()) return false;
    // More than the buffer holds goes straight to the file.
    if (size >= buffer_.size()) return WriteOut(data, size);
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
  return true;
}

bool TBufferedWriter::Flush() {
  if (error_ != 0) return false;
  if (Holding()) return true;
  size_t used = used_;
  used_ = 0;
  return WriteOut(buffer_.data(), used);
}

bool TBufferedWriter::Restart() {
  used_ = 0;
  offset_ = 0;
  if (Holding()) return error_ == 0;
  if (error_ == 0 && !FileTruncate(fd_, 0)) error_ = errno;
  return error_ == 0;
}

bool TBufferedWriter::WriteOut(const char* data, size_t size) {
  if (size == 0) return true;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  errno = 0;
  int64_t done = FileWrite(fd_, data, static_cast<int64_t>(size), offset_);
  offset_ += done;
  if (done == static_cast<int64_t>(size)) return true;
  // A write that takes nothing without an error means the medium is full.
  error_ = errno != 0 ? errno : ENOSPC;
  return false;
}

}  // namespace velmaret
