// velmaret-cli test [OPTIONS] ARCHIVE [SPEC...]: decodes the selected entries to nowhere, with
// the CRC and size checks, and writes no file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/archive_run.h"
#include "cli/cli_commands.h"
#include "cli/null_entry_output.h"
#include "cli/terminal_text.h"

namespace velmaret::cli {

namespace {

const char kTestIntro[] =
    "Usage: velmaret-cli test [OPTIONS] ARCHIVE [SPEC...]\n"
    "\n"
    "Decodes the entries that extract would take from ARCHIVE with the same SPECs and options,\n"
    "checks each one's CRC-32 and size, and writes no file. Prints \"OK NAME\" for each entry\n"
    "that passes (a failing one gets its report on standard error), then \"N tested, M failed\".\n"
    "Exit status: 0, 1 when anything failed or was reported, 2 for a usage error.\n"
    "\n";

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
  TExtractOptions options;
  int status = ParseExtractOptions("test", kTestIntro, args, options);
  if (status >= 0) return status;

  TArchiveRun run(options, true);
  TNullEntryOutput nowhere;
  run.Reader().SetEntryOutput(&nowhere);
  long long tested = 0, failed = 0;
  std::string line;
  run.onEnd = [&](std::string_view name, bool passed) {
    ++tested;
    // The reader's end check has failed an entry that decoded to another size than it declares.
    if (passed) {
      run.Progress().Clear();
      line.assign("OK ");
      AppendTerminalSafe(line, name);
      line += '\n';
      fwrite_unlocked(line.data(), 1, line.size(), stdout);
    } else {
      ++failed;
    }
  };
  run.Run();
  std::printf("%lld tested, %lld failed\n", tested, failed);
  return run.Failed() ? 1 : 0;
}

}  // namespace velmaret::cli
