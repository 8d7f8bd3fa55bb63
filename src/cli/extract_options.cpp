#include "cli/extract_options.h"

#include <cstdio>

#include "cli/usage_error.h"

namespace velmaret::cli {

namespace {

const char kSpecHelp[] =
    "A SPEC is a wildcard mask (* and ?, ASCII letters in any case). Without a folder it\n"
    "matches the file name in every folder; with one (d/*.txt) it matches the whole stored\n"
    "name. As in DOS, a SPEC without \".\" that misses an entry becomes SPEC. for the rest of\n"
    "the run: write *.* (or d/*.*) to match every name.\n";

const char kExtractOptionsHelp[] =
    "  -d DIR             extract into DIR (default: the current folder)\n"
    "  -x MASK            leave out entries matching MASK (repeatable)\n"
    "  --no-recurse       a SPEC without folder matches only entries without folder\n"
    "  --flat             write every file directly into DIR, without its stored folders\n"
    "  --dirs             create the archive's folder entries as folders\n"
    "  --skip             write no file (overwrite mode skip; list and test ignore it)\n"
    "  --date file|sys|max  date of the files: the entry's, now, or the newest entry's\n"
    "  --no-attr          leave the files' permissions as created\n"
    "  --no-oem           take stored names as they are, without OEM conversion\n"
    "  -h, --help         show this help\n";

}  // namespace

int ParseExtractOptions(const std::string& command, const char* intro, const char* ownOptions,
                        const std::vector<std::string>& args, TExtractOptions& options) {
  bool haveArchive = false;
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    if (!optionsEnd && a.size() > 1 && a[0] == '-') {
      std::string v;
      if (a == "--") {
        optionsEnd = true;
      } else if (a == "-h" || a == "--help") {
        std::printf("%s%s\nOptions:\n%s%s", intro, kSpecHelp, ownOptions, kExtractOptionsHelp);
        return 0;
      } else if (a == "-d") {
        if (!value(options.dir) || options.dir.empty())
          return UsageError(command, "-d needs a folder");
      } else if (a == "-x") {
        if (!value(v)) return UsageError(command, "-x needs a mask");
        options.excludes.push_back(v);
      } else if (a == "--date") {
        if (!value(v)) return UsageError(command, "--date needs file, sys or max");
        if (v == "file")
          options.date = TDateAttribute::daFileDate;
        else if (v == "sys")
          options.date = TDateAttribute::daSysDate;
        else if (v == "max")
          options.date = TDateAttribute::daMaxFileDate;
        else
          return UsageError(command, "--date needs file, sys or max");
      } else if (a == "--no-recurse") {
        options.noRecurse = true;
      } else if (a == "--flat") {
        options.flat = true;
      } else if (a == "--dirs") {
        options.dirs = true;
      } else if (a == "--skip") {
        options.skip = true;
      } else if (a == "--no-attr") {
        options.noAttr = true;
      } else if (a == "--no-oem") {
        options.noOem = true;
      } else if (a == "--tsv" && command == "list") {
        options.tsv = true;
      } else {
        return UsageError(command, "unknown option '" + a + "'");
      }
    } else if (!haveArchive) {
      options.archive = a;
      haveArchive = true;
    } else {
      options.specs.push_back(a);
    }
  }
  if (!haveArchive || options.archive.empty()) return UsageError(command, "no archive given");
  return -1;
}

void ApplyExtractOptions(const TExtractOptions& options, TUnJar& unJar) {
  unJar.SetFileSpec(options.specs.empty() ? TStrings{"*"} : TStrings(options.specs));
  unJar.SetExtractDir(options.dir.empty() ? "./" : options.dir);
  unJar.SetExcludeSpec(options.excludes);
  unJar.SetRecurseDirs(!options.noRecurse);
  unJar.SetUseStoredDirs(!options.flat);
  unJar.SetCreateStoredDirs(options.dirs);
  if (options.skip) unJar.SetOverwriteMode(TOverwriteMode::omSkip);
  unJar.SetDateAttribute(options.date);
  unJar.SetRestoreFileAttr(!options.noAttr);
  unJar.SetTranslateOemChar(!options.noOem);
}

}  // namespace velmaret::cli
