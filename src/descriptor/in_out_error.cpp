#include "descriptor/in_out_error.h"

#include <cerrno>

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
  RaiseInOutError(InOutErrorOf(error, path));
}

void RaiseInOutError(const TInOutErrorInfo& info) { throw EInOutError(info.code, info.message); }

}  // namespace velmaret
