#pragma once

#include <string>
#include <vector>

namespace velmaret::app {

// What the program's arguments ask for: velmaret [--help] [--version] [--] [PATH...]. Qt's own
// options (-platform, -style, ...) are taken out by the application object before the paths are
// read.
struct TCommandLine {
  bool help = false;
  bool version = false;
  std::string unknownOption;  // the first argument that looks like an option and is none
  std::vector<std::string> paths;
};

TCommandLine ParseCommandLine(int argc, const char* const* argv);

// The text --help prints.
extern const char kUsageText[];
// The line --version prints.
std::string VersionText();

}  // namespace velmaret::app
