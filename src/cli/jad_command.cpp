// Placeholder until the 'jad' command lands.
#include <cstdio>

#include "cli/cli_commands.h"

namespace velmaret::cli {

int RunJadCommand(const std::vector<std::string>&) {
  std::fputs("velmaret-cli: 'jad' is not available yet\n", stderr);
  return 2;
}

}  // namespace velmaret::cli
