#include "archive/error_codes.h"

namespace velmaret {

std::string ErrorMessage(int32_t code) {
  switch (code) {
    case kBadLocalHeaderOffset:
      return "Bad offset to local header";
    case kBadBlock:
      return "Bad block";
    case kErrorWritingFile:
      return "Error writing to file";
    case kErrorClosingFile:
      return "Error closing file";
    case kCrcCheckFailed:
      return "File fails CRC check";
    case kDiskFull:
      return "Disk full";
    case kNotAccessible:
      return "is not accessible";
    case kWriteProtected:
      return "disk is write protected";
    case kFileNotFound:
      return "File not found";
    case kErrorOpeningFile:
      return "Error opening file";
    case kEventNotAssigned:
      return "Required event not assigned";
    case kStackOverflow:
      return "Stack overflow";
    case kUnsupportedMethod:
      return "Unsupported compression method";
    case kUserCanceled:
      return "User canceled";
    case kInvalidPassword:
      return "Invalid password";
    default:
      return std::string();
  }
}

}  // namespace velmaret
