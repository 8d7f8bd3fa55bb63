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
#include "descriptor/create_jad.h"
#include "descriptor/error_box.h"
#include "descriptor/in_out_error.h"
#include "descriptor/jar_collection.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/temp_cleanup.h"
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
    "A descriptor that stands there already is updated: what it holds and the manifest lacks\n"
    "follows the manifest's lines (a signature only while it verifies over the JAR), and an\n"
    "absolute MIDlet-Jar-URL stays. A file there that is no descriptor is left as it is (exit\n"
    "status 1); a descriptor that would not change is not written again. A JAR without its\n"
    "central directory (cut short) gets no descriptor. Every descriptor is checked as\n"
    "'velmaret-cli check' does; one with errors gets a warning that it will not install.\n"
    "\n"
    "Options:\n"
    "  -k, --keep-going   report each JAR that fails and go on; at the end print\n"
    "                     \"N written, M failed\" on standard error\n"
    "  -j, --jobs N       prepare N descriptors at a time (default 1; 0: one per core);\n"
    "                     output and descriptors still come in the order of the JARs\n"
    "  -q, --quiet        print nothing but errors\n"
    "  -o, --output DIR   write the descriptors below DIR, at each JAR's path relative to the\n"
    "                     PATH it was found through (a JAR named directly: into DIR);\n"
    "                     MIDlet-Jar-URL is then the relative path to the JAR\n"
    "      --fresh        write the plain descriptor, ignoring what stands there\n"
    "      --set NAME=VALUE  set an attribute in every descriptor (repeatable)\n"
    "      --unset NAME   take an attribute out of every descriptor (repeatable)\n"
    "      --url-base URL MIDlet-Jar-URL is URL/ and the JAR's file name (http or https)\n"
    "      --strict       a descriptor that will not install is not written, and fails\n"
    "  -h, --help         show this help\n"
    "\n"
    "Examples:\n"
    "  velmaret-cli jad game.jar            write game.jad beside game.jar\n"
    "  velmaret-cli jad ~/midlets           every JAR below ~/midlets; stop at a failure\n"
    "  velmaret-cli jad -k ~/midlets        go on past failures, then count them\n"
    "  velmaret-cli jad -j0 ~/midlets       one job per core\n"
    "  velmaret-cli jad -kq -j4 ~/midlets     four jobs, only errors and the count shown\n"
    "  velmaret-cli jad -o /tmp/jads /media/cd  descriptors of a read-only collection\n"
    "  velmaret-cli jad --url-base https://example.com/games --set MIDlet-Install-Notify=\\\n"
    "      https://example.com/notify dist\n";

// The affinity mask counts the cores this process may run on, not those of the machine: pinned to
// 2 of 16 cores, -j0 gives 2 jobs. If the mask cannot be read, the library's hint stands in, and
// since that may be 0 for unknown, the result is at least 1 there.
size_t CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<size_t>(CPU_COUNT(&set));
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

// Six digits at most keep std::stoul from overflowing, and the digit check keeps it from throwing
// or taking a sign. "0" turns into the core count here, so jobs is left at a real number of
// workers. On false, jobs is unchanged.
bool ParseJobs(const std::string& text, size_t& jobs) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  jobs = std::stoul(text);
  if (jobs == 0) jobs = CoreCount();
  return true;
}

// Reads the arguments; -1 to go on, else the exit status.
int ParseJadOptions(const std::vector<std::string>& args, TJadOptions& options) {
  std::vector<TCommandOption> table = JadOptionTable(options);
  table.insert(
      table.end(),
      {
          {0, "fresh", nullptr, [&](const std::string&) { return options.edits.fresh = true; }},
          {0, "strict", nullptr, [&](const std::string&) { return options.strict = true; }},
          {0, "set", "NAME=VALUE",
           [&](const std::string& value) {
             // The split is at the first '=', so the value may hold more of them: "A=b=c" sets A
             // to "b=c", and "A=" sets A to an empty value. "=x" has no name and is refused.
             size_t equals = value.find('=');
             if (equals == std::string::npos || equals == 0) return false;
             options.edits.set.emplace_back(value.substr(0, equals), value.substr(equals + 1));
             return true;
           }},
          {0, "unset", "an attribute name",
           [&](const std::string& value) {
             options.edits.unset.push_back(value);
             return true;
           }},
          {0, "url-base", "an absolute http or https URL",
           [&](const std::string& value) {
             options.edits.urlBase = value;
             return true;
           }},
      });
  int status = ParseCommandOptions("jad", args, table, kJadUsage, options.paths);
  if (status >= 0) return status;
  if (options.paths.empty()) return UsageError("jad", "no JAR given");
  // The edits are judged as a whole, after every option has been read, so the order of --set,
  // --unset and --url-base on the command line does not matter to this check.
  if (std::string fault = EditsFault(options.edits); !fault.empty())
    return UsageError("jad", fault);
  return -1;
}

// A path as one word of a shell command line.
std::string ShellWord(const std::string& given) {
  // A path that begins like an option is named from the current folder.
  const std::string path = given.rfind('-', 0) == 0 ? "./" + given : given;
  // A path made only of these characters needs no quotes. Others do, among them a blank, '$', '~'
  // and an empty path, which becomes ''.
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_-+./,:@%") == std::string::npos)
    return path;
  std::string word = "'";
  // Inside single quotes the shell takes everything literally but the quote itself, so each one
  // closes the word, adds an escaped quote and opens it again: it's.jar becomes 'it'\''s.jar'.
  for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// "game.jad will not install: <first error> (<status>)[; N more: velmaret-cli check game.jad]"
// for a suite whose check found errors; empty otherwise.
std::string WillNotInstall(const std::string& jad, const TSuiteCheck& check) {
  if (check.errors == 0) return "";
  std::string line = TerminalSafe(jad) + " will not install";
  // The count and the first finding are asked for separately; without a finding the line still
  // says that the suite will not install. A finding with status 0 has no install status to name,
  // so the parentheses are left out.
  if (const TJadFinding* first = FirstError(check)) {
    line += ": " + TerminalSafe(first->message);
    if (first->status != 0)
      line += " (" + std::to_string(first->status) + " " + InstallStatusText(first->status) + ")";
  }
  // The first error is already in the line, so 3 errors give "; 2 more". The path is quoted for
  // the shell first and then made fit for the terminal, so the command can be copied.
  if (check.errors > 1)
    line += "; " + std::to_string(check.errors - 1) + " more: velmaret-cli check " +
            TerminalSafe(ShellWord(jad));
  return line;
}

}  // namespace

// The handlers hold a reference to options, so options must outlive the returned table and must
// not be moved while it is in use.
std::vector<TCommandOption> JadOptionTable(TJadOptions& options) {
  return {
      {'k', "keep-going", nullptr, [&](const std::string&) { return options.keepGoing = true; }},
      {'j', "jobs", "a number of jobs (0: one per core)",
       [&](const std::string& value) { return ParseJobs(value, options.jobs); }},
      {'q', "quiet", nullptr, [&](const std::string&) { return options.quiet = true; }},
      {'o', "output", "a folder",
       [&](const std::string& value) {
         options.outputDir = value;
         // An empty folder is refused because an empty outputDir already means "beside each JAR";
         // WriteJads also relies on it being non-empty when it looks at its last character.
         return !value.empty();
       }},
  };
}

int RunJadCommand(const std::vector<std::string>& args) {
  TJadOptions options;
  int status = ParseJadOptions(args, options);
  if (status >= 0) return status;
  // The null finish becomes an empty function, which WriteJads tests for, so descriptors are
  // written as prepared.
  return WriteJads(options, nullptr);
}

// Works in two steps: first it gathers all JARs and their descriptor paths, then PrepareJads
// prepares descriptors on the workers while the callback below reports and commits them one by
// one. Only Commit puts a descriptor in place, so preparing ahead changes nothing that the user
// sees.
int WriteJads(
    const TJadOptions& options,
    const TDescriptorFinish& finish) {  // An interrupted run leaves no temporary file behind.
  InstallTempCleanup();

  TProgressLine progress(!options.quiet);
  size_t written = 0, failed = 0, wontInstall = 0;
  auto fail = [&](const std::string& path, const std::string& text) {
    progress.Print("velmaret-cli: " + path + ": " + text);
    ++failed;
  };
  // A folder that cannot be read counts as a failure like a JAR does, so without --keep-going it
  // stops the run before any descriptor is prepared.
  auto unreadable = [&](const std::string& folder, int error) {
    fail(folder, ErrorBoxText(InOutErrorOf(error, folder).message));
  };
  // With --output each JAR's descriptor goes below DIR at its path relative to the PATH that
  // it was found through.
  std::vector<std::string> jars, descriptors;
  // Each PATH is collected by itself, since the relative path below DIR depends on the PATH a JAR
  // was found through.
  for (const std::string& path : options.paths) {
    std::vector<std::string> found = CollectJars({path}, false, unreadable);
    // The test for an empty path also guards path.back() below, which is reached only for a
    // folder.
    const bool folder = !path.empty() && DirectoryExists(path);
    for (std::string& jar : found) {
      if (!options.outputDir.empty()) {
        std::string relative = ExtractFileName(jar);
        if (folder) {
          // With PATH /media/cd the prefix is "/media/cd/", 10 characters, so /media/cd/a/game.jar
          // leaves a/game.jar, and -o /tmp/jads gives /tmp/jads/a/game.jad. A PATH that ends in
          // '/' already gets no second one, which would cut off a character of the name.
          const std::string prefix = path.back() == '/' ? path : path + "/";
          relative = jar.substr(prefix.size());
        }
        std::string dir = options.outputDir;
        if (dir.back() != '/') dir += '/';
        descriptors.push_back(dir + DescriptorPath(relative));
      }
      // Moved last, because the descriptor path above is made from jar. Both lists grow in the
      // same pass, so descriptors is either empty or matches jars index by index.
      jars.push_back(std::move(jar));
    }
  }
  // Workers call this at the same time, so it only reads options, jars and descriptors. The finish
  // closure keeps a reference to an element of jars; jars must therefore not grow or change from
  // here on.
  auto requestFor = [&](size_t index) {
    TJadRequest request;
    request.edits = options.edits;
    if (finish)
      request.finish = [&finish, &jar = jars[index]](const std::string& descriptor) {
        return finish(jar, descriptor);
      };
    // Without --output the request keeps its default path. With it, the folders on the way to the
    // descriptor may not exist yet, so the request asks for them to be made.
    if (!descriptors.empty()) {
      request.descriptorPath = descriptors[index];
      request.makeFolders = true;
    }
    return request;
  };

  // The reader's message boxes (a decoding failure) are shown with their JAR's lines, and the
  // work goes on.
  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = ShowJadMessage});
  if (failed == 0 || options.keepGoing) {
    // The callback runs on the calling thread in the order of jars, so the counters and the output
    // need no lock, and no descriptor is committed before those of earlier JARs have been dealt
    // with.
    PrepareJads(jars, options.jobs, requestFor, [&](size_t index, TJadResult& result) {
      const std::string& jar = jars[index];
      for (const std::string& text : result.messages)
        progress.Print("velmaret-cli: " + jar + ": " + text);
      // An exception from handling one JAR, for instance from Commit, becomes that JAR's failure,
      // so that --keep-going can go on with the next.
      try {
        if (!result.pending) {
          fail(jar, result.error);
        } else {
          const TJadOutcome& outcome = result.pending->Outcome();
          const std::string& jad = result.pending->DescriptorPath();
          if (outcome.signatureDropped)
            progress.Print("velmaret-cli: warning: " + TerminalSafe(jad) +
                           ": the signature was left out: it does not verify over " +
                           TerminalSafe(jar) +
                           ", which has changed since it was signed, so a device would refuse it "
                           "(909 Application Authentication Failure)");
          // A descriptor that was not checked has no refusal and is treated like one without
          // errors.
          std::string refusal = outcome.check ? WillNotInstall(jad, *outcome.check) : "";
          if (!refusal.empty()) ++wontInstall;
          // With --strict the descriptor is never committed. Such a JAR counts both as failed and
          // as one that will not install; it bypasses fail() because the refusal text already
          // names the descriptor.
          if (!refusal.empty() && options.strict) {
            progress.Print("velmaret-cli: " + refusal);
            ++failed;
          } else {
            if (!refusal.empty()) progress.Print("velmaret-cli: warning: " + refusal);
            result.pending->Commit();
            // Counted only after Commit has returned, so a commit that throws adds to failed
            // alone.
            ++written;
            if (!options.quiet) {
              // The progress line is taken off first, or the path would be printed into it on a
              // terminal.
              progress.Clear();
              // Written in blocks when standard output is no terminal; flushed before any line
              // on standard error.
              std::printf("%s\n", TerminalSafe(jad).c_str());
            }
          }
        }
      } catch (const std::exception& e) {
        fail(jar, FailureText(e, jar));
      }
      progress.Show(std::to_string(index + 1) + "/" + std::to_string(jars.size()));
      // False after the first failure stops the run, and results prepared ahead are dropped with
      // their files.
      return failed == 0 || options.keepGoing;
    });
  }
  progress.Clear();
  // The count belongs to --keep-going. With --quiet it appears only when there is something to
  // tell, such as "3 written, 1 failed, 1 will not install"; a quiet run without trouble prints
  // none.
  if (options.keepGoing && (!options.quiet || failed > 0 || wontInstall > 0))
    PrintErrorLine(
        std::to_string(written) + " written, " + std::to_string(failed) + " failed" +
        (wontInstall > 0 ? ", " + std::to_string(wontInstall) + " will not install" : ""));
  // Warnings alone leave the status at 0, while any failure gives 1, even when --keep-going
  // carried on to the end.
  return failed == 0 ? 0 : 1;
}

}  // namespace velmaret::cli
