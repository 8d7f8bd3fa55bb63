#pragma once

#include <string>

namespace velmaret::cli {

// A usage error of a command ("" for velmaret-cli itself): the error and one line pointing to
// that command's --help, on standard error. Returns the exit status for usage errors, 2.
int UsageError(const std::string& command, const std::string& text);

}  // namespace velmaret::cli
