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
  bool toStdout = false;        // extract -p: the entries' bytes to standard output
  bool neverOverwrite = false;  // extract -n: an existing file is left as it is
  TDateAttribute date = TDateAttribute::daFileDate;
  bool tsv = false;       // list only
  bool archives = false;  // list and test -a: the SPECs are more archives
};

// Reads the arguments of command (extract, list or test) into options, taking the options that
// command has. Its help is intro, what a SPEC is and the lines of those options. Returns -1 when
// the command is to run; otherwise the exit status: 0 after printing the help for --help, 2 after
// a usage error.
int ParseExtractOptions(const std::string& command, const char* intro,
                        const std::vector<std::string>& args, TExtractOptions& options);

// The runs of list or test -a: the options once for the archive and once for every SPEC, each
// taken as an archive with no SPECs.
std::vector<TExtractOptions> EachArchive(const TExtractOptions& options);

// Sets the component's selection and output properties from the options (not ArchiveFile).
void ApplyExtractOptions(const TExtractOptions& options, TUnJar& unJar);

}  // namespace velmaret::cli
