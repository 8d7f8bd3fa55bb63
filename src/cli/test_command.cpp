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

// Tests one archive; adds to tested and failed, and returns true when anything failed.
bool TestArchive(const TExtractOptions& options, long long& tested, long long& failed) {
  TArchiveRun run(options, true);
  TNullEntryOutput nowhere;
  run.Reader().SetEntryOutput(&nowhere);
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
  return run.Failed();
}

}  // namespace

int RunTestCommand(const std::vector<std::string>& args) {
  TExtractOptions options;
  int status = ParseExtractOptions("test", kTestIntro, args, options);
  if (status >= 0) return status;

  long long tested = 0, failed = 0;
  if (!options.archives) {
    const bool runFailed = TestArchive(options, tested, failed);
    std::printf("%lld tested, %lld failed\n", tested, failed);
    return runFailed ? 1 : 0;
  }
  // -a: every argument is an archive, each tested under its name, and one count over all.
  const std::vector<TExtractOptions> archives = EachArchive(options);
  size_t archivesFailed = 0;
  for (size_t i = 0; i < archives.size(); ++i) {
    long long archiveTested = 0, archiveFailed = 0;
    if (i > 0) std::printf("\n");
    std::printf("%s:\n", TerminalSafe(archives[i].archive).c_str());
    archivesFailed += TestArchive(archives[i], archiveTested, archiveFailed) ? 1 : 0;
    std::printf("%lld tested, %lld failed\n", archiveTested, archiveFailed);
  }
  std::printf("\n%zu archives: %zu passed, %zu failed\n", archives.size(),
              archives.size() - archivesFailed, archivesFailed);
  return archivesFailed > 0 ? 1 : 0;
}

}  // namespace velmaret::cli
