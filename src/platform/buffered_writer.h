#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace velmaret {

// Buffered writing to an open file from its start. The buffer starts small and grows up to
// bufferSize as the text does, so a short text costs little memory and a long one few writes.
// Failures are told by value: the first failed write stops the writer, which takes no more
// bytes, and Error() keeps its errno (ENOSPC when the medium took nothing).
class TBufferedWriter {
 public:
  explicit TBufferedWriter(int fd, size_t bufferSize = 64 * 1024);
  // A writer that holds the text in memory while it is at most holdBytes long, and only then
  // asks open for the file to go on in (-1 with errno set makes the writer fail with that
  // errno), so that a short text that is never wanted on disk costs no file.
  TBufferedWriter(std::function<int()> open, size_t holdBytes, size_t bufferSize = 64 * 1024);
  TBufferedWriter(const TBufferedWriter&) = delete;
  TBufferedWriter& operator=(const TBufferedWriter&) = delete;

  bool Write(const char* data, size_t size);
  // Writes out what is buffered.
  bool Flush();
  // Empties the file and starts again from its start.
  bool Restart();
  bool Failed() const { return error_ != 0; }
  // The whole text is still held in memory (no file was asked for), and what it is.
  bool Holding() const { return fd_ < 0 && open_ != nullptr; }
  std::string_view Held() const { return std::string_view(buffer_.data(), used_); }
  int Error() const { return error_; }

 private:
  bool WriteOut(const char* data, size_t size);

  int fd_;
  std::function<int()> open_;  // asked for the file once the held text outgrows holdBytes_
  size_t holdBytes_ = 0;
  size_t bufferSize_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  int64_t offset_ = 0;  // where the buffer goes in the file
  int error_ = 0;
};

}  // namespace velmaret
