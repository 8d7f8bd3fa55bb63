#pragma once

#include <cstdint>
#include <string>

namespace velmaret::cli {

// The line that shows one of the reader's reports: "velmaret-cli: <code> <message>: <file>",
// without ": <file>" when file is empty. A report's extended message adds to it: for a full disk
// it holds the output file, which the line then names as its file, with the archive (the report's
// file) after it: "...: <output file> (from <archive>)"; any other extended message follows the
// file in parentheses.
std::string ReportLine(int32_t code, const std::string& file, const std::string& extendedMsg = "");

}  // namespace velmaret::cli
