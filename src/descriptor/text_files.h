#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmaret {

// An open file descriptor that is closed when the object goes, unless Close() closed it first.
class TFileHandle {
 public:
  TFileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Closes now; a failing close raises its input/output error.
  void Close();

 private:
  int fd_;
  std::string path_;
};

// Buffered writing to an open file; every failed write raises its input/output error at once.
// A writer that goes without a Flush (an error on the way) still writes out what it holds, so the
// file keeps everything written before the failure.
class TTextWriter {
 public:
  explicit TTextWriter(const TFileHandle& file, size_t bufferSize = 64 * 1024);
  ~TTextWriter();
  TTextWriter(const TTextWriter&) = delete;
  TTextWriter& operator=(const TTextWriter&) = delete;
  void Write(const char* data, size_t size);
  void Write(const std::string& text) { Write(text.data(), text.size()); }
  // Writes out what is buffered.
  void Flush();

 private:
  void WriteOut(const char* data, size_t size);

  const TFileHandle& file_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace velmaret
