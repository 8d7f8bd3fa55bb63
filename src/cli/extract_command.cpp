// velmaret-cli extract [OPTIONS] ARCHIVE [SPEC...]: one extraction run of a fresh component.
#include <cstdio>
#include <string>
#include <vector>

#include "archive/error_codes.h"
#include "archive/unzip/un_zip.h"
#include "cli/cli_commands.h"
#include "cli/progress_line.h"
#include "platform/ui_hooks.h"

namespace velmaret::cli {

namespace {

const char kExtractUsage[] =
    "Usage: velmaret-cli extract [OPTIONS] ARCHIVE [SPEC...]\n"
    "\n"
    "Extracts the entries that the SPECs select (default: all) from ARCHIVE.\n"
    "\n"
    "A SPEC is a wildcard mask (* and ?, ASCII letters in any case). Without a folder it\n"
    "matches the file name in every folder; with one (d/*.txt) it matches the whole stored\n"
    "name. As in DOS, a SPEC without \".\" that misses an entry becomes SPEC. for the rest of\n"
    "the run: write *.* (or d/*.*) to match every name.\n"
    "\n"
    "Options:\n"
    "  -d DIR             extract into DIR (default: the current folder)\n"
    "  -x MASK            leave out entries matching MASK (repeatable)\n"
    "  --no-recurse       a SPEC without folder matches only entries without folder\n"
    "  --flat             write every file directly into DIR, without its stored folders\n"
    "  --dirs             create the archive's folder entries as folders\n"
    "  --skip             skip every file (overwrite mode skip)\n"
    "  --date file|sys|max  date of the files: the entry's, now, or the newest entry's\n"
    "  --no-attr          leave the files' permissions as created\n"
    "  --no-oem           take stored names as they are, without OEM conversion\n"
    "  -h, --help         show this help\n";

int UsageError(const std::string& text) {
  std::fprintf(stderr, "velmaret-cli: %s\n%s", text.c_str(), kExtractUsage);
  return 2;
}

struct Options {
  std::string archive;
  std::vector<std::string> specs;
  std::string dir;
  std::vector<std::string> excludes;
  bool noRecurse = false, flat = false, dirs = false, skip = false, noAttr = false, noOem = false;
  TDateAttribute date = TDateAttribute::daFileDate;
};

}  // namespace

int RunExtractCommand(const std::vector<std::string>& args) {
  Options options;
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
        std::fputs(kExtractUsage, stdout);
        return 0;
      } else if (a == "-d") {
        if (!value(options.dir) || options.dir.empty()) return UsageError("-d needs a folder");
      } else if (a == "-x") {
        if (!value(v)) return UsageError("-x needs a mask");
        options.excludes.push_back(v);
      } else if (a == "--date") {
        if (!value(v)) return UsageError("--date needs file, sys or max");
        if (v == "file")
          options.date = TDateAttribute::daFileDate;
        else if (v == "sys")
          options.date = TDateAttribute::daSysDate;
        else if (v == "max")
          options.date = TDateAttribute::daMaxFileDate;
        else
          return UsageError("--date needs file, sys or max");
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
      } else {
        return UsageError("unknown option '" + a + "'");
      }
    } else if (!haveArchive) {
      options.archive = a;
      haveArchive = true;
    } else {
      options.specs.push_back(a);
    }
  }
  if (!haveArchive || options.archive.empty()) return UsageError("no archive given");

  TProgressLine progress;
  bool reported = false;
  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = [&](const std::string& text) {
                         progress.Print("velmaret-cli: " + text);
                       }});

  TUnJar unJar(nullptr);
  unJar.OnError = [&](TZipCommon*, const std::string& fileName, const std::string&,
                      const std::string&, int32_t code) {
    reported = true;
    std::string line = "velmaret-cli: " + std::to_string(code) + " " + ErrorMessage(code);
    if (!fileName.empty()) line += ": " + fileName;
    progress.Print(line);
  };
  if (progress.Enabled())
    unJar.OnProgress = [&](TZipCommon*, uint8_t, uint8_t byArchive) {
      progress.Show(std::to_string(byArchive) + "%");
    };

  unJar.SetArchiveFile(options.archive);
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

  int32_t count = unJar.Extract();
  progress.Clear();
  std::printf("%d extracted\n", count);
  return reported ? 1 : 0;
}

}  // namespace velmaret::cli
