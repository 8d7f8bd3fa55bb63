#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/standard_streams.h"
#include "cli/usage_error.h"
#include "platform/file_status.h"
#include "platform/license_text.h"
#include "velmaret_version.h"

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
    "  check [OPTIONS] FILE...        check MIDlet suites (.jad and JAR) as installers do\n"
    "  sign [OPTIONS] --key FILE PATH...\n"
    "                                 write each JAR's descriptor as jad does, and sign it\n"
    "  certs FILE...                  show the certificate chains of descriptors\n"
    "  serve [OPTIONS] DIR            serve the suites below DIR to phones over the air\n"
    "\n"
    "'velmaret-cli COMMAND --help' tells more about each command.\n"
    "\n"
    "Options:\n"
    "  -h, --help                     show this help\n"
    "  --version                      show the version, the copyright and the licence\n"
    "\n"
    "Exit status: 0 on success, 1 when something failed, 2 for a usage error.\n";

bool PathExists(const std::string& path) {
  velmaret::TFileStatus st;
  return velmaret::GetFileStatus(path, st) && st.exists;
}

// Runs the command that args name and returns its exit status.
int RunCommandLine(const std::vector<std::string>& args) {
  using namespace velmaret::cli;
  bool version = false;
  const std::vector<TCommandOption> table = {
      {0, "version", nullptr, [&](const std::string&) { return version = true; }},
  };
  std::vector<std::string> rest;
  if (int status = ParseCommandOptions("", args, table, kUsage, rest, true); status >= 0)
    return status;
  if (version) {
    std::printf("velmaret-cli %s\n%s", VELMARET_VERSION, velmaret::kLicenseText);
    return 0;
  }
  // After "--" every argument is a JAR or folder, even one named like a command.
  if (!args.empty() && args[0] == "--") {
    if (rest.empty()) return UsageError("", "no command given");
    rest.insert(rest.begin(), "--");
    return RunJadCommand(rest);
  }
  if (rest.empty()) return UsageError("", "no command given");
  const std::string command = rest[0];
  const std::vector<std::string> commandArgs(rest.begin() + 1, rest.end());
  if (command == "jad") return RunJadCommand(commandArgs);
  if (command == "extract") return RunExtractCommand(commandArgs);
  if (command == "list") return RunListCommand(commandArgs);
  if (command == "test") return RunTestCommand(commandArgs);
  if (command == "type") return RunTypeCommand(commandArgs);
  if (command == "check") return RunCheckCommand(commandArgs);
  if (command == "serve") return RunServeCommand(commandArgs);
  if (command == "sign") return RunSignCommand(commandArgs);
  if (command == "certs") return RunCertsCommand(commandArgs);
  // Paths without a command name are JARs to write descriptors for.
  if (PathExists(command)) return RunJadCommand(rest);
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
