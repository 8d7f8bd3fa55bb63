#pragma once

#include <string>
#include <vector>

#include "archive/unzip/un_zip.h"

namespace velmaret::cli {

// What extract, list and test take from their command line: the archive, the SPECs and the
// options that select entries and place them.
struct TExtractOptions {
  std::string archive;
  std::vector<std::string> specs;  // empty: every entry
  std::string dir;
  std::vector<std::string> excludes;
  bool noRecurse = false, flat = false, dirs = false, skip = false, noAttr = false, noOem = false;
  TDateAttribute date = TDateAttribute::daFileDate;
  bool tsv = false;  // list only
};

// The parts of the three commands' help texts: what a SPEC is, and one line per option (the
// lines of -h and of a command's own options are the command's).
extern const char kSpecHelp[];
extern const char kExtractOptionsHelp[];

// Reads the arguments of command (extract, list or test) into options. Returns -1 when the
// command is to run; otherwise the exit status: 0 after printing usage for --help, 2 after a
// usage error.
int ParseExtractOptions(const std::string& command, const std::string& usage,
                        const std::vector<std::string>& args, TExtractOptions& options);

// Sets the component's selection and output properties from the options (not ArchiveFile).
void ApplyExtractOptions(const TExtractOptions& options, TUnJar& unJar);

}  // namespace velmaret::cli
