#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace velmaret {

// The reader's exception: its message is the text of an error code.
class E_RAISE : public Exception {
 public:
  E_RAISE(int32_t code, const std::string& message) : Exception(message), Code(code) {}
  int32_t Code;
};

// Error codes of the archive reader.
constexpr int32_t kBadLocalHeaderOffset = 25115;  // "Bad offset to local header"
constexpr int32_t kBadBlock = 25116;              // "Bad block"
constexpr int32_t kErrorWritingFile = 25136;      // "Error writing to file"
constexpr int32_t kErrorClosingFile = 25138;      // "Error closing file"
constexpr int32_t kCrcCheckFailed = 25151;        // "File fails CRC check"
constexpr int32_t kDiskFull = 25160;              // "Disk full"
constexpr int32_t kNotAccessible = 25170;         // "is not accessible"
constexpr int32_t kWriteProtected = 25171;        // "disk is write protected"
constexpr int32_t kFileNotFound = 25192;          // "File not found"
constexpr int32_t kErrorOpeningFile = 25235;      // "Error opening file"
constexpr int32_t kEventNotAssigned = 25270;      // "Required event not assigned"
constexpr int32_t kStackOverflow = 25305;         // "Stack overflow"
constexpr int32_t kUnsupportedMethod = 25326;     // "Unsupported compression method"
constexpr int32_t kUserCanceled = 25443;          // "User canceled"
constexpr int32_t kInvalidPassword = 26517;       // "Invalid password"

// The message of a code; an unknown code gives an empty text.
std::string ErrorMessage(int32_t code);

}  // namespace velmaret
