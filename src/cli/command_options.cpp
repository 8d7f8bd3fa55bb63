#include "cli/command_options.h"

#include <getopt.h>

#include <cstdio>

#include "cli/usage_error.h"

namespace velmaret::cli {

namespace {

constexpr int kHelp = 'h';
constexpr int kLongOnly = 256;  // getopt's value of the long-only option at index i is this + i

// The option whose getopt value is val, or null.
const TCommandOption* OptionOf(const std::vector<TCommandOption>& options, int val) {
  if (val >= kLongOnly && static_cast<size_t>(val - kLongOnly) < options.size())
    return &options[static_cast<size_t>(val - kLongOnly)];
  for (const TCommandOption& o : options)
    if (o.shortName != 0 && o.shortName == val) return &o;
  return nullptr;
}

// An option as the user wrote it: its long name when the word was a long option.
std::string NameAsWritten(const TCommandOption& option, const std::string& word) {
  if (option.longName && (word.rfind("--", 0) == 0 || option.shortName == 0))
    return std::string("--") + option.longName;
  return std::string("-") + option.shortName;
}

// Why a word that getopt refused is no option: it names none, or more than one.
std::string UnknownLongOption(const std::vector<TCommandOption>& options, std::string word) {
  word = word.substr(0, word.find('='));
  const std::string prefix = word.substr(2);
  std::string names;
  int count = 0;
  auto consider = [&](const char* name) {
    if (!name || std::string(name).rfind(prefix, 0) != 0) return;
    names += (count++ > 0 ? ", --" : "--") + std::string(name);
  };
  for (const TCommandOption& o : options) consider(o.longName);
  consider("help");
  if (count > 1 && !prefix.empty()) return "option '" + word + "' is ambiguous (" + names + ")";
  return "unknown option '" + word + "'";
}

}  // namespace

int ParseCommandOptions(const std::string& command, const std::vector<std::string>& args,
                        const std::vector<TCommandOption>& options, const std::string& help,
                        std::vector<std::string>& operands, bool stopAtOperand) {
  // ':' first: getopt says nothing itself and tells a missing value from an unknown option.
  std::string shortOptions = stopAtOperand ? "+:h" : ":h";
  std::vector<option> longOptions;
  for (size_t i = 0; i < options.size(); ++i) {
    const TCommandOption& o = options[i];
    const int val = o.shortName != 0 ? o.shortName : kLongOnly + static_cast<int>(i);
    if (o.shortName != 0) {
      shortOptions += o.shortName;
      if (o.needs) shortOptions += ':';
    }
    if (o.longName)
      longOptions.push_back({o.longName, o.needs ? required_argument : no_argument, nullptr, val});
  }
  longOptions.push_back({"help", no_argument, nullptr, kHelp});
  longOptions.push_back({nullptr, 0, nullptr, 0});

  std::string program = "velmaret-cli";
  std::vector<std::string> words(args);
  std::vector<char*> argv{program.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  optind = 0;  // starts getopt afresh (a second parse in one process)
  opterr = 0;
  for (;;) {
    int longIndex = -1;
    const int c = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(),
                              &longIndex);
    if (c == -1) break;
    // The word getopt has just read (for an option with its value in the next word, the value).
    const std::string word = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (c == kHelp) {
      std::fputs(help.c_str(), stdout);
      return 0;
    }
    if (c == '?') {
      const TCommandOption* option = OptionOf(options, optopt);
      if (option) return UsageError(command, NameAsWritten(*option, "--") + " takes no value");
      if (optopt != 0 && optopt != kHelp)
        return UsageError(command, "unknown option '-" + std::string(1, char(optopt)) + "'");
      if (optopt == kHelp) return UsageError(command, "--help takes no value");
      return UsageError(command, UnknownLongOption(options, word));
    }
    const TCommandOption* option = OptionOf(options, c == ':' ? optopt : c);
    if (!option) return UsageError(command, "unknown option '" + word + "'");
    if (c == ':') return UsageError(command, NameAsWritten(*option, word) + " needs " + option->needs);
    const std::string name = longIndex >= 0 ? std::string("--") + option->longName
                                            : std::string("-") + option->shortName;
    if (!option->apply(optarg ? optarg : ""))
      return UsageError(command, name + " needs " + option->needs);
  }
  operands.assign(argv.begin() + optind, argv.begin() + argc);
  return -1;
}

}  // namespace velmaret::cli
