// Placeholder until the 'extract' command lands.
#include <cstdio>

#include "cli/cli_commands.h"

namespace velmaret::cli {

int RunExtractCommand(const std::vector<std::string>&) {
  std::fputs("velmaret-cli: 'extract' is not available yet\n", stderr);
  return 2;
}

}  // namespace velmaret::cli
