#include "cli/report_line.h"

#include "archive/error_codes.h"

namespace velmaret::cli {

std::string ReportLine(int32_t code, const std::string& file) {
  std::string line = "velmaret-cli: " + std::to_string(code) + " " + ErrorMessage(code);
  if (!file.empty()) line += ": " + file;
  return line;
}

}  // namespace velmaret::cli
