#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmaret {

// Buffered writing to an open file from its start. The buffer starts small and grows up to
// bufferSize as the text does, so a short text costs little memory and a long one few writes.
// Failures are told by value: the first failed write stops the writer, which takes no more
// bytes, and Error() keeps its errno (ENOSPC when the medium took nothing).
class TBufferedWriter {
 public:
  explicit TBufferedWriter(int fd, size_t bufferSize = 64 * 1024);
  TBufferedWriter(const TBufferedWriter&) = delete;
  TBufferedWriter& operator=(const TBufferedWriter&) = delete;

  bool Write(const char* data, size_t size);
  // Writes out what is buffered.
  bool Flush();
  // Empties the file and starts again from its start.
  bool Restart();
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  bool WriteOut(const char* data, size_t size);

  int fd_;
  size_t bufferSize_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  int64_t offset_ = 0;  // where the buffer goes in the file
  int error_ = 0;
};

}  // namespace velmaret
