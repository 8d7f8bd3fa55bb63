#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"

namespace {

const char kUsage[] =
    "Usage: velmaret-cli COMMAND [ARGS...]\n"
    "       velmaret-cli JAR...            (the same as 'jad JAR...')\n"
    "\n"
    "Writes Java Application Descriptors for MIDlet-suite JARs, and reads archives.\n"
    "\n"
    "Commands:\n"
    "  jad JAR...                     write each JAR's descriptor (.jad) beside it\n"
    "  extract [OPTIONS] ARCHIVE [SPEC...]\n"
    "                                 extract entries (see 'extract --help')\n"
    "  type FILE...                   detect each file's archive type\n"
    "  check FILE...                  check MIDlet suites (.jad and JAR) as installers do\n"
    "\n"
    "Options:\n"
    "  -h, --help                     show this help\n"
    "  --version                      show the version\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& command = args[0];
  if (command == "-h" || command == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("velmaret-cli %s\n", VELMARET_VERSION);
    return 0;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "type") return velmaret::cli::RunTypeCommand(rest);
  if (command == "extract") return velmaret::cli::RunExtractCommand(rest);
  if (command == "jad") return velmaret::cli::RunJadCommand(rest);
  if (command == "check") return velmaret::cli::RunCheckCommand(rest);
  if (!command.empty() && command[0] == '-') {
    std::fprintf(stderr, "velmaret-cli: unknown option '%s'\n", command.c_str());
    return 2;
  }
  return velmaret::cli::RunJadCommand(args);
}
