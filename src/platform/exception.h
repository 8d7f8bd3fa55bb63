#pragma once

#include <stdexcept>
#include <string>

namespace velmaret {

// Base of every error this system raises: a message and nothing else.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// An input/output error with the operating system's code, as the descriptor writer raises it.
class EInOutError : public Exception {
 public:
  EInOutError(int errorCode, const std::string& message, std::string cause = "",
              std::string causeFile = "")
      : Exception(message),
        ErrorCode(errorCode),
        Cause(std::move(cause)),
        CauseFile(std::move(causeFile)) {}
  int ErrorCode;
  // What went wrong, in words, where the message names no cause ("empty file"), and the file it
  // is about; both may be empty.
  std::string Cause;
  std::string CauseFile;
};

// A JAR that gets no descriptor, or a file in the descriptor's place that is not replaced: the
// message says why, about File.
class EDescriptorRefused : public Exception {
 public:
  EDescriptorRefused(const std::string& message, std::string file)
      : Exception(message), File(std::move(file)) {}
  std::string File;
};

// A list index outside the list ("List index out of bounds (%d)").
class EListError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace velmaret
