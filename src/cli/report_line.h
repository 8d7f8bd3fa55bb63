#pragma once

#include <cstdint>
#include <string>

namespace velmaret::cli {

// The line that shows one of the reader's reports: "velmaret-cli: <code> <message>: <file>",
// without ": <file>" when file is empty.
std::string ReportLine(int32_t code, const std::string& file);

}  // namespace velmaret::cli
