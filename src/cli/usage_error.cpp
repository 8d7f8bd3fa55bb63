/*
 * Turns a command name and a message into two error lines and the status 2, so a caller can return
 * its result directly.
 */
#include "cli/usage_error.h"

#include "cli/standard_streams.h"

namespace velmaret::cli {

int UsageError(const std::string& command, const std::string& text) {
  std::string help =
      command.empty() ? "velmaret-cli --help" : "velmaret-cli " + command + " --help";
  PrintErrorLine("velmaret-cli: " + text);
  PrintErrorLine("Try '" + help + "' for more information.");
  return 2;
}

}  // namespace velmaret::cli
