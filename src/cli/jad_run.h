#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/command_options.h"
#include "descriptor/pending_jad.h"

namespace velmaret::cli {

// The options that jad and sign share.
struct TJadOptions {
  std::vector<std::string> paths;
  bool keepGoing = false;
  bool quiet = false;
  size_t jobs = 1;
};

// The shared options (-k, -j N, -q), which set options.
std::vector<TCommandOption> JadOptionTable(TJadOptions& options);

// Changes one JAR's prepared descriptor before it is put in place; raises Exception to fail
// that JAR.
using TJadFinish = std::function<void(const std::string& jar, TPendingJad& pending)>;

// Writes the descriptors of the JARs that options.paths name, as jad does, each passed through
// finish (when set) before it replaces the .jad. Returns the exit status.
int WriteJads(const TJadOptions& options, const TJadFinish& finish);

}  // namespace velmaret::cli
