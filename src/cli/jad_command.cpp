// velmaret-cli jad [OPTIONS] PATH...: one descriptor per JAR, as the window's create command
// writes it, for JARs named or found in folders.
#include <sched.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/jad_batch.h"
#include "cli/jad_run.h"
#include "cli/progress_line.h"
#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "descriptor/error_box.h"
#include "descriptor/in_out_error.h"
#include "descriptor/jar_collection.h"
#include "platform/exception.h"
#include "platform/ui_hooks.h"

namespace velmaret::cli {

namespace {

const char kJadUsage[] =
    "Usage: velmaret-cli jad [OPTIONS] PATH...\n"
    "\n"
    "Writes each JAR's Java Application Descriptor beside it (game.jar gives game.jad): the\n"
    "JAR's size and file name, then the lines of its manifest, each ended by CR LF, with\n"
    "continuation lines joined, and per-entry sections (Name: ...) and the manifest's own\n"
    "MIDlet-Jar-Size and MIDlet-Jar-URL left out. A PATH is a JAR or a folder, which stands\n"
    "for every file in it and below whose name ends in .jar (any letter case), in byte order\n"
    "of their paths; links to folders inside it are not followed. Prints each descriptor's\n"
    "path, in the order of the JARs. Stops at the first JAR that fails, and nothing after it\n"
    "is written (exit status 1).\n"
    "\n"
    "Options:\n"
    "  -k, --keep-going   report each JAR that fails and go on; at the end print\n"
    "                     \"N written, M failed\" on standard error\n"
    "  -j, --jobs N       prepare N descriptors at a time (default 1; 0: one per core);\n"
    "                     output and descriptors still come in the order of the JARs\n"
    "  -q, --quiet        print nothing but errors\n"
    "  -h, --help         show this help\n"
    "\n"
    "Examples:\n"
    "  velmaret-cli jad game.jar            write game.jad beside game.jar\n"
    "  velmaret-cli jad ~/midlets           every JAR below ~/midlets; stop at a failure\n"
    "  velmaret-cli jad -k ~/midlets        go on past failures, then count them\n"
    "  velmaret-cli jad -j0 ~/midlets       one job per core\n"
    "  velmaret-cli jad -kq -j4 ~/midlets   four jobs, only errors and the count shown\n";

size_t CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

bool ParseJobs(const std::string& text, size_t& jobs) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  jobs = std::stoul(text);
  if (jobs == 0) jobs = CoreCount();
  return true;
}

// Reads the arguments; -1 to go on, else the exit status.
int ParseJadOptions(const std::vector<std::string>& args, TJadOptions& options) {
  int status = ParseCommandOptions("jad", args, JadOptionTable(options), kJadUsage, options.paths);
  if (status >= 0) return status;
  if (options.paths.empty()) return UsageError("jad", "no JAR given");
  return -1;
}

}  // namespace

std::vector<TCommandOption> JadOptionTable(TJadOptions& options) {
  return {
      {'k', "keep-going", nullptr, [&](const std::string&) { return options.keepGoing = true; }},
      {'j', "jobs", "a number of jobs (0: one per core)",
       [&](const std::string& value) { return ParseJobs(value, options.jobs); }},
      {'q', "quiet", nullptr, [&](const std::string&) { return options.quiet = true; }},
  };
}

int RunJadCommand(const std::vector<std::string>& args) {
  TJadOptions options;
  int status = ParseJadOptions(args, options);
  if (status >= 0) return status;
  return WriteJads(options, nullptr);
}

int WriteJads(const TJadOptions& options, const TJadFinish& finish) {
  TProgressLine progress(!options.quiet);
  size_t written = 0, failed = 0;
  auto fail = [&](const std::string& path, const std::string& text) {
    progress.Print("velmaret-cli: " + path + ": " + text);
    ++failed;
  };
  const std::vector<std::string> jars =
      CollectJars(options.paths, false, [&](const std::string& folder, int error) {
        fail(folder, ErrorBoxText(InOutErrorOf(error, folder).message));
      });

  // The reader's message boxes (a decoding failure) are shown with their JAR's lines, and the
  // work goes on.
  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = ShowJadMessage});
  if (failed == 0 || options.keepGoing) {
    PrepareJads(jars, options.jobs, [&](size_t index, TJadResult& result) {
      const std::string& jar = jars[index];
      for (const std::string& text : result.messages)
        progress.Print("velmaret-cli: " + jar + ": " + text);
      try {
        if (!result.pending) {
          fail(jar, result.error);
        } else {
          if (finish) finish(jar, *result.pending);
          result.pending->Commit();
          ++written;
          if (!options.quiet) {
            progress.Clear();
            // Written in blocks when standard output is no terminal; flushed before any line
            // on standard error.
            std::printf("%s\n", TerminalSafe(result.pending->DescriptorPath()).c_str());
          }
        }
      } catch (const Exception& e) {
        fail(jar, ErrorBoxText(e.Message()));
      }
      progress.Show(std::to_string(index + 1) + "/" + std::to_string(jars.size()));
      return failed == 0 || options.keepGoing;
    });
  }
  progress.Clear();
  if (options.keepGoing && (!options.quiet || failed > 0))
    PrintErrorLine(std::to_string(written) + " written, " + std::to_string(failed) + " failed");
  return failed == 0 ? 0 : 1;
}

}  // namespace velmaret::cli
