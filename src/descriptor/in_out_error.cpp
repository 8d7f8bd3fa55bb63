#include "descriptor/in_out_error.h"

#include <cerrno>

#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// A missing file tells "file not found" from "path not found" by its folder.
int MissingCode(const std::string& path) {
  std::string folder = ExtractFileDir(path);
  if (folder.empty()) return 2;  // the current folder
  return DirectoryExists(folder) ? 2 : 3;
}

}  // namespace

TInOutErrorInfo InOutErrorOf(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return MissingCode(path) == 2 ? TInOutErrorInfo{2, "File not found"}
                                    : TInOutErrorInfo{3, "Invalid filename"};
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
  throw EInOutError(info.code, info.message);
}

}  // namespace velmaret
