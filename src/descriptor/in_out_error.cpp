/*
 * Turns an errno and the path it concerns into an error code with its text, and throws them as
 * EInOutError. InOutErrorOf only chooses the code and text; the errno overload of RaiseInOutError
 * adds a cause where one is wanted and passes on to the overload that throws.
 */
#include "descriptor/in_out_error.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

TInOutErrorInfo MissingFileError(bool folderExists) {
  return folderExists ? TInOutErrorInfo{2, "File not found"}
                      : TInOutErrorInfo{3, "Invalid filename"};
}

TInOutErrorInfo InOutErrorOf(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      // A missing file tells "file not found" from "path not found" by its folder.
      std::string folder = ExtractFileDir(path);
      return MissingFileError(folder.empty() || DirectoryExists(folder));  // "": the current one
    }
    case ENAMETOOLONG:
      return {3, "Invalid filename"};
    case EMFILE:
      return {4, "Too many open files"};
    case EACCES:
    case EPERM:
    case EROFS:
      return {5, "File access denied"};
    case ENOSPC:
      return {101, "Disk full"};
    default:
      return {error, "I/O error " + std::to_string(error)};
  }
}

void RaiseInOutError(int error, const std::string& path) {
  TInOutErrorInfo info = InOutErrorOf(error, path);
  // EACCES has become 5 and gets no cause; EIO, 5 on Linux, kept its number in the default case
  // and gets one.
  if (info.code == 2 || info.code == 3 || info.code == error) {
    // Copied, as the text that strerror points to must not be changed.
    std::string words = std::strerror(error);
    if (!words.empty())
      words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    info.cause = words;
    info.causeFile = path;
  }
  RaiseInOutError(info);
}

void RaiseInOutError(const TInOutErrorInfo& info) {
  throw EInOutError(info.code, info.message, info.cause, info.causeFile);
}

}  // namespace velmaret
