/*
 * Turns the command line of extract, list or test into a TExtractOptions, and that into settings
 * of a TUnJar. One table holds the options of all three commands with their help lines;
 * ParseExtractOptions narrows it to the running command, so what is accepted and what is shown
 * come from the same rows. ParseCommandOptions calls the rows' lambdas, which write straight into
 * the caller's options, and the operands left over become the archive and the SPECs. EachArchive
 * then splits such a result into one run per archive, and ApplyExtractOptions passes the settings
 * to the component.
 */
#include "cli/extract_options.h"

#include <cstdio>

#include "cli/command_options.h"
#include "cli/usage_error.h"

namespace velmaret::cli {

namespace {

const char kSpecHelp[] =
    "A SPEC is a wildcard mask (* and ?, ASCII letters in any case). Without a folder it\n"
    "matches the file name in every folder; with one (d/*.txt) it matches the whole stored\n"
    "name. As in DOS, a SPEC without \".\" that misses an entry becomes SPEC. for the rest of\n"
    "the run: write *.* (or d/*.*) to match every name.\n";

// Which of the three commands take an option.
enum : unsigned { kExtract = 1, kList = 2, kTest = 4, kAll = kExtract | kList | kTest };

// A name other than extract and list counts as test, so a further command would need its own bit
// and branch here.
unsigned CommandBit(const std::string& command) {
  return command == "extract" ? kExtract : command == "list" ? kList : kTest;
}

// Only the exact lower-case words match. Otherwise date keeps its value, and the false result
// makes the parser report what --date needs.
bool ParseDate(const std::string& value, TDateAttribute& date) {
  if (value == "file")
    date = TDateAttribute::daFileDate;
  else if (value == "sys")
    date = TDateAttribute::daSysDate;
  else if (value == "max")
    date = TDateAttribute::daMaxFileDate;
  else
    return false;
  return true;
}

}  // namespace

// The fields are filled while the words are read, so options may be partly changed when a usage
// error is returned.
int ParseExtractOptions(const std::string& command, const char* intro,
                        const std::vector<std::string>& args, TExtractOptions& options) {
  // Makes the handler of a plain switch. It holds a reference to the field, not to anything local
  // to set, and the assignment itself yields the true that accepts the option.
  auto set = [](bool& flag) { return [&flag](const std::string&) { return flag = true; }; };
  // commands: the commands that take the option and show it in their help. An option that only
  // places or dates written files is taken by list and test too, without effect and not shown,
  // so that one set of options serves all three.
  struct TRow {
    unsigned commands;
    TCommandOption option;
    const char* help;
    bool takenByAll = false;
  };
  // The order of the rows is the order of the help lines. --flat has two rows with different help,
  // and their command masks must not overlap, or one command would get the option twice.
  const TRow rows[] = {
      {kExtract,
       {'d', nullptr, "a folder",
        [&](const std::string& v) {
          options.dir = v;
          return !v.empty();
        }},
       "  -d DIR             extract into DIR (default: the current folder)\n",
       true},
      {kExtract,
       {'p', "to-stdout", nullptr, set(options.toStdout)},
       "  -p, --to-stdout    write the entries' bytes to standard output, one after the\n"
       "                     other, and nothing else there; no file is written\n"},
      {kExtract,
       {'o', "overwrite", nullptr,
        [&](const std::string&) {
          // Resets what -n set, so the later of the two wins: "-n -o" replaces existing files, "-o
          // -n" leaves them.
          options.neverOverwrite = false;
          return true;
        }},
       "  -o, --overwrite    replace existing files without asking (the default)\n"},
      {kExtract,
       {'n', "no-overwrite", nullptr,
        [&](const std::string&) { return options.neverOverwrite = true; }},
       "  -n, --no-overwrite never replace an existing file; the files left alone are\n"
       "                     counted on one line at the end\n"},
      {kAll,
       {'x', nullptr, "a mask",
        [&](const std::string& v) {
          // Masks add up over repeated -x options, in the order given.
          options.excludes.push_back(v);
          return true;
        }},
       "  -x MASK            leave out entries matching MASK (repeatable)\n"},
      {kAll,
       {0, "no-recurse", nullptr, set(options.noRecurse)},
       "  --no-recurse       a SPEC without folder matches only entries without folder\n"},
      {kExtract,
       {0, "flat", nullptr, set(options.flat)},
       "  --flat             write every file directly into DIR, without its stored folders\n"},
      {kList | kTest,
       {0, "flat", nullptr, set(options.flat)},
       "  --flat             show names without their stored folders, as extract --flat\n"
       "                     writes them\n"},
      {kExtract,
       {0, "dirs", nullptr, set(options.dirs)},
       "  --dirs             create the archive's folder entries as folders\n",
       true},
      {kExtract,
       {0, "skip", nullptr, set(options.skip)},
       "  --skip             write no file (overwrite mode skip)\n",
       true},
      {kExtract,
       {0, "date", "file, sys or max",
        [&](const std::string& v) { return ParseDate(v, options.date); }},
       "  --date file|sys|max  date of the files: the entry's, now, or the newest entry's\n",
       true},
      {kExtract,
       {0, "no-attr", nullptr, set(options.noAttr)},
       "  --no-attr          leave the files' permissions as created\n",
       true},
      {kAll,
       {0, "no-oem", nullptr, set(options.noOem)},
       "  --no-oem           take stored names as they are, without OEM conversion\n"},
      {kList | kTest,
       {'a', "archives", nullptr, set(options.archives)},
       "  -a, --archives     take every argument as an archive (no SPECs), each under its\n"
       "                     name, with a total over all of them at the end\n"},
      {kList,
       {0, "tsv", nullptr, set(options.tsv)},
       "  --tsv              one line of TAB-separated fields per entry, for scripts:\n"
       "                     size, packed size, method, date and time, CRC-32, name (with\n"
       "                     -a, the archive first)\n"},
  };
  const unsigned bit = CommandBit(command);
  std::vector<TCommandOption> table;
  std::string help = std::string(intro) + kSpecHelp + "\nOptions:\n";
  for (const TRow& row : rows) {
    // Three cases, here for list: the --tsv row has its bit, so it is shown and taken; the -d row
    // lacks it but has takenByAll, so it is taken without a help line; the -p row has neither, so
    // -p is an unknown option.
    if ((row.commands & bit) != 0)
      help += row.help;
    else if (!row.takenByAll)
      continue;
    table.push_back(row.option);
  }
  // Help has no row of its own because ParseCommandOptions adds -h and --help itself.
  help += "  -h, --help         show this help\n";

  std::vector<std::string> operands;
  int status = ParseCommandOptions(command, args, table, help, operands);
  if (status >= 0) return status;
  // An empty first operand, as from an unset shell variable in quotes, is refused like a missing
  // one.
  if (operands.empty() || operands[0].empty()) return UsageError(command, "no archive given");
  options.archive = operands[0];
  options.specs.assign(operands.begin() + 1, operands.end());
  return -1;
}

std::vector<TExtractOptions> EachArchive(const TExtractOptions& options) {
  // For "-a a.jar b.jar" the parser left a.jar as archive and b.jar as a SPEC; this list joins
  // them again in command-line order.
  std::vector<std::string> archives{options.archive};
  archives.insert(archives.end(), options.specs.begin(), options.specs.end());
  std::vector<TExtractOptions> runs(archives.size(), options);
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].archive = archives[i];
    // Without this, the names of the other archives would act as masks in every run. An empty list
    // selects all entries.
    runs[i].specs.clear();
  }
  return runs;
}

void ApplyExtractOptions(const TExtractOptions& options, TUnJar& unJar) {
  // No SPECs becomes the mask "*", so that everything is selected.
  unJar.SetFileSpec(options.specs.empty() ? TStrings{"*"} : TStrings(options.specs));
  unJar.SetExtractDir(options.dir.empty() ? "./" : options.dir);
  unJar.SetExcludeSpec(options.excludes);
  // The options record departures from the default, the component wants the positive setting,
  // hence the negations here and below.
  unJar.SetRecurseDirs(!options.noRecurse);
  unJar.SetUseStoredDirs(!options.flat);
  unJar.SetCreateStoredDirs(options.dirs);
  // The overwrite mode is touched only for --skip. neverOverwrite is not applied here:
  // RunExtractCommand tests it for each entry in its onBegin handler.
  if (options.skip) unJar.SetOverwriteMode(TOverwriteMode::omSkip);
  unJar.SetDateAttribute(options.date);
  unJar.SetRestoreFileAttr(!options.noAttr);
  unJar.SetTranslateOemChar(!options.noOem);
}

}  // namespace velmaret::cli
