#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/standard_streams.h"
#include "cli/usage_error.h"
#include "platform/file_status.h"

namespace {

const char kUsage[] =
    "Usage: velmaret-cli COMMAND [ARGS...]\n"
    "       velmaret-cli PATH...           (the same as 'jad PATH...')\n"
    "\n"
    "Writes Java Application Descriptors for MIDlet-suite JARs, and reads archives.\n"
    "\n"
    "Commands:\n"
    "  jad [OPTIONS] PATH...          write each JAR's descriptor (.jad) beside it; a PATH\n"
    "                                 is a JAR or a folder of them\n"
    "  extract [OPTIONS] ARCHIVE [SPEC...]\n"
    "                                 extract entries\n"
    "  list [OPTIONS] ARCHIVE [SPEC...]\n"
    "                                 list the entries extract would take\n"
    "  test [OPTIONS] ARCHIVE [SPEC...]\n"
    "                                 check entries without writing files\n"
    "  type [-l] FILE...              detect each file's archive type\n"
    "  check FILE...                  check MIDlet suites (.jad and JAR) as installers do\n"
    "  serve [OPTIONS] DIR            serve the suites below DIR to phones over the air\n"
    "\n"
    "'velmaret-cli COMMAND --help' tells more about each command.\n"
    "\n"
    "Options:\n"
    "  -h, --help                     show this help\n"
    "  --version                      show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when something failed, 2 for a usage error.\n";

bool PathExists(const std::string& path) {
  velmaret::TFileStatus st;
  return velmaret::GetFileStatus(path, st) && st.exists;
}

// Runs the command that args name and returns its exit status.
int RunCommandLine(const std::vector<std::string>& args) {
  using namespace velmaret::cli;
  if (args.empty()) return UsageError("", "no command given");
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
  if (command == "jad") return RunJadCommand(rest);
  if (command == "extract") return RunExtractCommand(rest);
  if (command == "list") return RunListCommand(rest);
  if (command == "test") return RunTestCommand(rest);
  if (command == "type") return RunTypeCommand(rest);
  if (command == "check") return RunCheckCommand(rest);
  if (command == "serve") return RunServeCommand(rest);
  if (command.size() > 1 && command[0] == '-')
    return UsageError("", "unknown option '" + command + "'");
  // Paths without a command name are JARs to write descriptors for.
  if (PathExists(command)) return RunJadCommand(args);
  PrintErrorLine("velmaret-cli: unknown command '" + command + "' (see velmaret-cli --help)");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // The buffers of one JAR or entry (read-ahead blocks, the inflater's window) are freed and
  // made again for the next: malloc keeps them instead of handing them back to the system and
  // asking for them again, two system calls or more each time.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 20);
  velmaret::cli::SetUpStandardOutput();
  int status = RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Output that could not be written is a failure too, and said so.
  std::string lost = velmaret::cli::FinishStandardOutput();
  if (lost.empty()) return status;
  velmaret::cli::PrintErrorLine("velmaret-cli: standard output: " + lost);
  return status == 0 ? 1 : status;
}
