#pragma once

#include <string>

namespace velmaret {

// The input/output error of a failed file operation, from its errno.
struct TInOutErrorInfo {
  int code;
  std::string message;
  std::string cause = "";      // the cause in words where the message names none
  std::string causeFile = "";  // the file that the cause is about
};

// path is the file the operation was about: a missing file gives 2 "File not found", a missing
// folder 3 "Invalid filename". An errno without a code of its own keeps its number and reads
// "I/O error %d" (so EIO is "I/O error 5", not the text of code 5).
TInOutErrorInfo InOutErrorOf(int error, const std::string& path);
// A file that is not there: 2 "File not found" when its folder exists, else 3 "Invalid filename".
TInOutErrorInfo MissingFileError(bool folderExists);
// Raises EInOutError for a failed operation on path. "File not found", "Invalid filename" and
// "I/O error %d" name no cause: the system's words for errno are its cause, about path.
[[noreturn]] void RaiseInOutError(int error, const std::string& path);
[[noreturn]] void RaiseInOutError(const TInOutErrorInfo& info);

}  // namespace velmaret
