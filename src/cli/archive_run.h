#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "cli/extract_options.h"
#include "cli/progress_line.h"

namespace velmaret::cli {

// One run of the reader over the entries that the options select, as extract, list and test
// make it: the component set up from the options, its reports printed as report lines, the
// progress shown on a terminal, and the run's own failures said in words (a file that is not a
// ZIP or JAR archive, a SPEC that selects no entry).
class TArchiveRun {
 public:
  // writesNoFile (list and test): reports name entries as below the target folder rather than
  // by their output path, and --skip, which only keeps files from being written, skips nothing.
  TArchiveRun(const TExtractOptions& options, bool writesNoFile);

  TUnJar& Reader() { return unJar_; }
  TProgressLine& Progress() { return progress_; }

  // A file entry is about to be extracted to path, its name below the target folder; false
  // skips it. Unset: every file is extracted.
  std::function<bool(std::string_view name, const std::string& path)> onBegin;
  // An entry has had its end check (a failed one has been reported already).
  std::function<void(std::string_view name, bool passed)> onEnd;

  // Runs the extraction and returns the number of files extracted (0 when no run was made).
  int32_t Run();
  // True when anything was reported, the file was not taken as an archive, or a SPEC selected
  // nothing.
  bool Failed() const { return failed_; }
  // True when the archive was opened and read.
  bool Ran() const { return ran_; }
  // Prints a line on standard error and counts it as a failure.
  void Fail(const std::string& line);
  // An output path of the run as a name below the target folder (a view into path).
  std::string_view EntryName(const std::string& path) const;

 private:
  // Marks the SPECs that select an entry of the run.
  void NoteSelected(const std::string& storedName);

  const TExtractOptions& options_;
  bool writesNoFile_;
  TUnJar unJar_{nullptr};
  TProgressLine progress_;
  std::vector<bool> specMatched_;
  size_t specsLeft_ = 0;
  std::string lastNoted_;
  std::string unopened_;  // the output path whose file or folder could not be made, until its end
  bool failed_ = false;
  bool ran_ = false;
};

}  // namespace velmaret::cli
