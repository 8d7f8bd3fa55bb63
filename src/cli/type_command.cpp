// Placeholder until the 'type' command lands.
#include <cstdio>

#include "cli/cli_commands.h"

namespace velmaret::cli {

int RunTypeCommand(const std::vector<std::string>&) {
  std::fputs("velmaret-cli: 'type' is not available yet\n", stderr);
  return 2;
}

}  // namespace velmaret::cli
