/*
 * Sorts the program's arguments in one pass into flags, paths and the first unknown option, and
 * holds the help and version texts; acting on the result is left to the caller.
 */
#include "command_line.h"

#include "platform/license_text.h"
#include "velmaret_version.h"

namespace velmaret::app {

const char kUsageText[] =
    "Usage: velmaret [PATH...]\n"
    "\n"
    "Opens the window that writes, beside each MIDlet-suite JAR in its list, the JAR's Java\n"
    "Application Descriptor (.jad).\n"
    "\n"
    "Each PATH joins the list in the order given. A folder stands for every file in it and\n"
    "below whose name ends in .jar in any letter case, in byte order of their paths (links to\n"
    "folders inside it are not followed); any other path joins as it is.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version, the copyright and the licence, and exit\n"
    "  --             take every later argument as a PATH\n";

std::string VersionText() {
  return std::string("velmaret ") + VELMARET_VERSION + "\n" + kLicenseText;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only the first "--" ends the options; a second one is a path.
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      line.help = true;
    } else if (options && arg == "--version") {
      line.version = true;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // Parsing goes on after an unknown option, so "-x --help a.jar" records all three: the
      // option, help and the path.
      if (line.unknownOption.empty()) line.unknownOption = arg;
    } else {
      // A lone "-" and an empty argument fail the length test above and land here as paths.
      line.paths.push_back(arg);
    }
  }
  return line;
}

}  // namespace velmaret::app
