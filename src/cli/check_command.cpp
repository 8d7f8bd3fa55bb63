// velmaret-cli check FILE...: what MIDP 2.0 installers would refuse in each suite, as findings.
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <set>
#include <string>

#include "archive/unzip/un_zip.h"
#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "descriptor/jad_check.h"
#include "descriptor/jar_collection.h"
#include "platform/exception.h"
#include "platform/file_status.h"

namespace velmaret::cli {

namespace {

// The default device named in this text comes from TCheckOptions, as the code below sets a device
// only for --device. The two have to agree.
const char kCheckUsage[] =
    "Usage: velmaret-cli check [OPTIONS] FILE...\n"
    "\n"
    "Checks MIDlet suites for what MIDP 2.0 installers refuse. A .jad is checked with the JAR\n"
    "that its MIDlet-Jar-URL names (for an absolute URL, the JAR beside it with the same stem,\n"
    "else the one beside it named like the URL's last part); a JAR with its manifest and the\n"
    ".jad beside it, if any; a folder stands for every .jar in it and below (any letter\n"
    "case), as for jad. Nothing is written.\n"
    "\n"
    "An error is what an installer refuses, with the status it reports (906 Invalid\n"
    "Descriptor, ...); what JSR 118 forbids but installers take is a warning. A signed suite's\n"
    "signature must verify over the JAR, and its certificate chain must hold and be valid.\n"
    "\n"
    "Prints one line per finding, FILE:LINE: error|warning|note: message [tag] (LINE 0 when\n"
    "no line applies; the manifest is JAR!/META-INF/MANIFEST.MF), then a summary line per\n"
    "FILE; over several suites, a last line \"N suites: K will install, M will not\" (those\n"
    "with errors will not).\n"
    "Tags: syntax, required, size, identity, signed, override, version, midlet, profile,\n"
    "data-size, reserved, signature, chain, trust, jar, url, limit.\n"
    "Exit status: 0 without errors, 1 with errors, 2 for a usage error or an unreadable file.\n"
    "\n"
    "Options:\n"
    "  --trust FILE|DIR     the device's root certificates (PEM, in a file or the files of a\n"
    "                       folder): a signed suite's chain must end at one of them; without\n"
    "                       it a note says that trust was not checked\n"
    "  --device PROFILE,CONFIGURATION\n"
    "                       what the device offers (default MIDP-2.1,CLDC-1.1)\n"
    "  -h, --help           show this help\n";

// The plural is formed by adding "s" alone, so what must be a noun that takes it: 0 gives "0
// errors", 1 gives "1 error".
std::string Counted(size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// Which files a check took, so that a suite named twice (game.jad game.jar) is checked once.
std::string SuiteKey(const TSuiteCheck& check) {
  // Device and inode identify a file however its path is spelled. A path that cannot be looked up
  // falls back to "?" and its text, and an empty path becomes "-", so neither can equal a pair of
  // numbers.
  auto id = [](const std::string& path) {
    TFileStatus st;
    if (path.empty()) return std::string("-");
    if (!GetFileStatus(path, st) || !st.exists) return "?" + path;
    return std::to_string(st.device) + ":" + std::to_string(st.inode);
  };
  // Both halves belong to the key: one JAR checked with two different descriptors counts as two
  // suites.
  return id(check.descriptor) + " " + id(check.jar);
}

// Names the other half of the suite for the summary line. The comparison is by text, and a file
// that is not the descriptor is taken to be the JAR.
std::string Partner(const std::string& file, const TSuiteCheck& check) {
  if (file == check.descriptor) return check.jarFound ? "with " + check.jar : "without its JAR";
  return check.descriptor.empty() ? "no .jad beside it" : "with " + check.descriptor;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& args) {
  std::vector<std::string> named;
  std::string trustPath;
  TCheckOptions checkOptions;
  // The lambdas write into trustPath and checkOptions by reference while ParseCommandOptions runs.
  // A false result becomes a usage error built from the text in needs, so an empty --trust is
  // refused.
  const std::vector<TCommandOption> table = {
      {0, "trust", "a file or folder of root certificates",
       [&](const std::string& value) { return !(trustPath = value).empty(); }},
      {0, "device", "PROFILE,CONFIGURATION (such as MIDP-2.0,CLDC-1.0)",
       [&](const std::string& value) {
         std::optional<TDeviceProfile> device = ParseDeviceProfile(value);
         if (device) checkOptions.device = *device;
         return device.has_value();
       }},
  };
  if (int status = ParseCommandOptions("check", args, table, kCheckUsage, named); status >= 0)
    return status;
  if (named.empty()) return UsageError("check", "no file given");
  // Declared outside the block below because checkOptions keeps a pointer to the store, which must
  // live until the last suite is checked.
  std::optional<TTrustStore> trust;
  if (!trustPath.empty()) {
    try {
      trust = TTrustStore::Load(trustPath);
    } catch (const Exception& e) {
      PrintErrorLine("velmaret-cli: " + e.Message());
      // Roots that cannot be loaded end the command before any suite is checked, instead of giving
      // results without the trust that was asked for.
      return 2;
    }
    checkOptions.trust = &*trust;
  }

  TUnJar unJar(nullptr);
  std::set<std::string> checked;
  bool errors = false;
  bool unreadable = false;
  size_t suites = 0, refused = 0;
  auto checkFile = [&](const std::string& file) {
    try {
      // The check has to run before a duplicate can be recognised, since the key is built from the
      // descriptor and JAR that it found.
      TSuiteCheck check = CheckSuite(file, unJar, checkOptions);
      // insert reports false in second when the key is already there. For "game.jad game.jar" of
      // one suite, the second prints only "checked above (with game.jad)" and returns before the
      // suite is counted.
      if (!checked.insert(SuiteKey(check)).second) {
        std::printf("%s\n",
                    TerminalSafe(file + ": checked above (" + Partner(file, check) + ")").c_str());
        return;
      }
      for (const TJadFinding& finding : check.findings)
        std::printf("%s\n", TerminalSafe(FormatFinding(finding)).c_str());
      std::printf("%s\n", TerminalSafe(file + ": " + Counted(check.errors, "error") + ", " +
                                       Counted(check.warnings, "warning") + " (" +
                                       Partner(file, check) + ")")
                              .c_str());
      errors |= check.errors > 0;
      // Counts suites, not errors: a suite with five errors adds one. Together with the catch
      // blocks this keeps refused no greater than suites, so the subtraction in the last line
      // cannot wrap.
      refused += check.errors > 0 ? 1 : 0;
    } catch (const Exception& e) {
      PrintErrorLine("velmaret-cli: " + e.Message());
      unreadable = true;
      // A suite that could not be read also counts as one that will not install. Three suites, one
      // clean, one with errors and one unreadable, give "1 will install, 2 will not" and status 2.
      ++refused;
    } catch (const std::exception& e) {
      // The file is named here because what() of a library exception, such as std::bad_alloc, does
      // not tell which suite it came from.
      PrintErrorLine("velmaret-cli: " + file + ": " + e.what());
      unreadable = true;
      ++refused;
    }
    ++suites;
    FlushStandardOutput();
  };
  // A folder stands for its JARs, as for jad; each is checked with the .jad beside it.
  for (const std::string& path : named) {
    // Tells a folder that could not be read from one that holds no JARs, so that a failure already
    // reported does not also bring the "without JARs" message.
    bool folderFailed = false;
    // Each argument is collected by itself, because an empty result can then be blamed on that
    // argument.
    const std::vector<std::string> files =
        CollectJars({path}, false, [&](const std::string& folder, int error) {
          PrintErrorLine("velmaret-cli: " + folder + ": " + std::strerror(error));
          folderFailed = unreadable = true;
        });
    if (files.empty() && !folderFailed) {
      PrintErrorLine("velmaret-cli: " + path + ": a folder without JARs");
      unreadable = true;
    }
    // The JARs that were found are still checked when part of the folder could not be read;
    // unreadable already holds the status at 2.
    for (const std::string& file : files) checkFile(file);
  }
  // Over several suites, how many an installer takes: those without errors.
  if (suites > 1)
    std::printf("%s: %zu will install, %zu will not\n", Counted(suites, "suite").c_str(),
                suites - refused, refused);
  // This flush also covers the summary line. If it fails, the output is incomplete, and that
  // outranks the result of the checks.
  if (!FlushStandardOutput()) return 2;
  return unreadable ? 2 : errors ? 1 : 0;
}

}  // namespace velmaret::cli
