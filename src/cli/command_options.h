#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmaret::cli {

// One option of a command: its short letter and long name (either may be absent), and for an
// option that takes a value, what the value must be ("a folder"), said when it is missing or
// refused.
struct TCommandOption {
  char shortName = 0;            // 0: long form only
  const char* longName = nullptr;  // null: short form only
  const char* needs = nullptr;     // null: takes no value
  // Takes the option (and its value); false refuses the value.
  std::function<bool(const std::string& value)> apply;
};

// Reads a command's arguments with getopt_long: short options combine (-kq), a value follows
// its option in the same word or the next one (-j4, -j 4, --jobs=4, --jobs 4), a long option may
// be cut to any prefix that names only it, and -- ends the options. -h and --help print help.
// Options may stand after operands unless stopAtOperand (velmaret-cli's own options, which end
// at the command name). The operands go to operands in their order.
// Returns -1 when the command is to run, 0 after printing help, 2 after a usage error.
int ParseCommandOptions(const std::string& command, const std::vector<std::string>& args,
                        const std::vector<TCommandOption>& options, const std::string& help,
                        std::vector<std::string>& operands, bool stopAtOperand = false);

}  // namespace velmaret::cli
