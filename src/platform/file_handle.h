#pragma once

namespace velmaret {

// An open file descriptor that is closed when the object goes, unless Close() closed it first.
// Movable, not copyable.
class TFileHandle {
 public:
  explicit TFileHandle(int fd = -1) : fd_(fd) {}
  ~TFileHandle();
  TFileHandle(TFileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TFileHandle& operator=(TFileHandle&& other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Closes now; false (errno set) when closing fails. A closed handle closes without failing.
  bool Close();

 private:
  int fd_;
};

}  // namespace velmaret
