/*
 * Joins code, message, file and extended text into one line without a newline.
 */
#include "cli/report_line.h"

#include "archive/error_codes.h"

namespace velmaret::cli {

std::string ReportLine(int32_t code, const std::string& file, const std::string& extendedMsg) {
  std::string line = "velmaret-cli: " + std::to_string(code) + " " + ErrorMessage(code);
  if (code == kDiskFull && !extendedMsg.empty())
    return line + ": " + extendedMsg + " (from " + file + ")";
  // A full disk without an extended message also ends up here.
  if (!file.empty()) line += ": " + file;
  if (!extendedMsg.empty()) line += " (" + extendedMsg + ")";
  return line;
}

}  // namespace velmaret::cli
