// velmaret-cli extract [OPTIONS] ARCHIVE [SPEC...]: one extraction run of a fresh component.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/archive_run.h"
#include "cli/cli_commands.h"
#include "cli/standard_streams.h"
#include "cli/stdout_entry_output.h"
#include "platform/file_status.h"
#include "platform/file_system.h"

namespace velmaret::cli {

namespace {

const char kExtractIntro[] =
    "Usage: velmaret-cli extract [OPTIONS] ARCHIVE [SPEC...]\n"
    "\n"
    "Extracts the entries that the SPECs select (default: all) from ARCHIVE and prints\n"
    "\"N extracted\" last. Reports go to standard error. Exit status: 0, 1 when anything was\n"
    "reported or a SPEC selected nothing, 2 for a usage error.\n"
    "\n";

bool Exists(const std::string& path) {
  TFileStatus st;
  return GetLinkStatus(path, st) && st.exists;
}

// extract -p: the bytes of the entries to standard output, reports on standard error.
int ExtractToStdout(const TExtractOptions& options) {
  TArchiveRun run(options, true);
  TStdoutEntryOutput out;
  run.Reader().SetEntryOutput(&out);
  run.Run();
  return run.Failed() ? 1 : 0;
}

}  // namespace

int RunExtractCommand(const std::vector<std::string>& args) {
  TExtractOptions options;
  int status = ParseExtractOptions("extract", kExtractIntro, args, options);
  if (status >= 0) return status;
  if (options.toStdout) return ExtractToStdout(options);

  TArchiveRun run(options, false);
  // With --flat, entries of different folders can come to one name: the first keeps it.
  std::map<std::string, std::string, std::less<>> flatNames;  // name below DIR -> stored name
  long long leftAlone = 0;
  if (options.flat || options.neverOverwrite)
    run.onBegin = [&](std::string_view name, const std::string& path) {
      const std::string& stored = run.Reader().Directory().StoredName;
      if (options.flat) {
        if (auto first = flatNames.find(name); first != flatNames.end()) {
          run.Fail("velmaret-cli: " + stored + ": not extracted: " + first->second +
                   " took the name " + std::string(name) + " (--flat)");
          return false;
        }
      }
      if (options.neverOverwrite && Exists(path)) {
        ++leftAlone;
        return false;
      }
      if (options.flat) flatNames.emplace(name, stored);
      return true;
    };
  const bool folderMissing = options.skip && !options.dir.empty() && !DirectoryExists(options.dir);
  int32_t count = run.Run();
  if (folderMissing && run.Ran()) PrintErrorLine("velmaret-cli: nothing written: --skip");
  std::printf("%d extracted\n", count);
  if (leftAlone > 0) std::printf("%lld not overwritten: already there (-n)\n", leftAlone);
  return run.Failed() ? 1 : 0;
}

}  // namespace velmaret::cli
