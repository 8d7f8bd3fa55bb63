/*
 * Owns one file descriptor, with -1 for none; Close and move assignment reset it so that no
 * descriptor is closed twice.
 */
#include "platform/file_handle.h"

#include "platform/file_system.h"

namespace velmaret {

TFileHandle::~TFileHandle() {
  if (fd_ >= 0) FileClose(fd_);
}

TFileHandle& TFileHandle::operator=(TFileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) FileClose(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool TFileHandle::Close() {
  int fd = fd_;
  fd_ = -1;
  return fd < 0 || FileClose(fd);
}

}  // namespace velmaret
