// velmaret-cli extract [OPTIONS] ARCHIVE [SPEC...]: one extraction run of a fresh component.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/archive_run.h"
#include "cli/cli_commands.h"

namespace velmaret::cli {

namespace {

const char kExtractIntro[] =
    "Usage: velmaret-cli extract [OPTIONS] ARCHIVE [SPEC...]\n"
    "\n"
    "Extracts the entries that the SPECs select (default: all) from ARCHIVE and prints\n"
    "\"N extracted\" last. Reports go to standard error. Exit status: 0, 1 when anything was\n"
    "reported or a SPEC selected nothing, 2 for a usage error.\n"
    "\n";

}  // namespace

int RunExtractCommand(const std::vector<std::string>& args) {
  TExtractOptions options;
  int status = ParseExtractOptions("extract", kExtractIntro, args, options);
  if (status >= 0) return status;

  TArchiveRun run(options, false);
  int32_t count = run.Run();
  std::printf("%d extracted\n", count);
  return run.Failed() ? 1 : 0;
}

}  // namespace velmaret::cli
