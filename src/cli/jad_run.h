#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_options.h"
#include "descriptor/descriptor_update.h"

namespace velmaret::cli {

// What a run of jad (or of sign, which writes the same descriptors) is asked to do.
struct TJadOptions {
  std::vector<std::string> paths;
  bool keepGoing = false;
  bool quiet = false;
  bool strict = false;
  size_t jobs = 1;
  std::string outputDir;  // empty: beside each JAR
  TDescriptorEdits edits;
};

// The options that jad and sign share (-k, -j N, -q, -o DIR), which set options.
std::vector<TCommandOption> JadOptionTable(TJadOptions& options);

// Changes a JAR's finished descriptor before it is checked and written: gives the new bytes.
// Runs on the run's workers; raises Exception to fail that JAR.
using TDescriptorFinish =
    std::function<std::string(const std::string& jar, const std::string& descriptor)>;

// Writes the descriptors of the JARs that options.paths name, as jad does, each passed through
// finish (when set). Returns the exit status.
int WriteJads(const TJadOptions& options, const TDescriptorFinish& finish);

}  // namespace velmaret::cli
