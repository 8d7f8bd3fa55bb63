#include "cli/usage_error.h"

#include <cstdio>

#include "cli/terminal_text.h"

namespace velmaret::cli {

int UsageError(const std::string& command, const std::string& text) {
  std::string help =
      command.empty() ? "velmaret-cli --help" : "velmaret-cli " + command + " --help";
  std::fprintf(stderr, "velmaret-cli: %s\nTry '%s' for more information.\n",
               TerminalSafe(text).c_str(), help.c_str());
  return 2;
}

}  // namespace velmaret::cli
