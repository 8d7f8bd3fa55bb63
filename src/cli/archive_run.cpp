#include "cli/archive_run.h"

#include "archive/arc_type_words.h"
#include "archive/selection/entry_selection.h"
#include "cli/recognised_kind.h"
#include "cli/report_line.h"
#include "platform/file_system.h"
#include "platform/ui_hooks.h"

namespace velmaret::cli {

namespace {

bool CanOpen(const std::string& path) {
  int fd = FileOpen(path, fmOpenRead | fmShareDenyNone);
  if (fd < 0) return false;
  FileClose(fd);
  return true;
}

}  // namespace

TArchiveRun::TArchiveRun(const TExtractOptions& options, bool writesNoFile)
    : options_(options),
      writesNoFile_(writesNoFile),
      specMatched_(options.specs.size(), false),
      specsLeft_(options.specs.size()) {}

void TArchiveRun::Fail(const std::string& line) {
  failed_ = true;
  progress_.Print(line);
}

std::string_view TArchiveRun::EntryName(const std::string& path) const {
  const std::string& dir = unJar_.ExtractDir();
  std::string_view name(path);
  if (!dir.empty() && name.starts_with(dir)) name.remove_prefix(dir.size());
  return name;
}

void TArchiveRun::NoteSelected(const std::string& storedName) {
  if (specsLeft_ == 0 || storedName == lastNoted_) return;
  lastNoted_ = storedName;
  for (size_t i = 0; i < specMatched_.size(); ++i) {
    if (specMatched_[i]) continue;
    // A SPEC matches a stored name whether or not -x then leaves the entry out.
    TStrings one{options_.specs[i]};
    if (IsEntrySelected(storedName, one, !options_.noRecurse, {}, {})) {
      specMatched_[i] = true;
      --specsLeft_;
    }
  }
}

int32_t TArchiveRun::Run() {
  const std::string& archive = options_.archive;
  unJar_.SetArchiveFile(archive);
  // A file that is there to be read but is no archive of the kinds read here is said so in
  // words, and so is a folder, which the reader would report as a file not found; a missing or
  // unreadable file is left to the reader's own reports.
  const bool folder = unJar_.ArchiveFile().empty() && DirectoryExists(archive);
  if (folder ||
      (!unJar_.ArchiveFile().empty() && !IsZipKind(unJar_.ArcType()) && CanOpen(archive))) {
    Fail("velmaret-cli: " + archive + ": not a ZIP or JAR archive (" +
         (folder ? "folder"
                 : ArcTypeWords(RecognisedKind(archive, unJar_.ArcType(), unJar_.FoundHeaders()))) +
         ")");
    return 0;
  }
  ApplyExtractOptions(options_, unJar_);
  if (writesNoFile_) unJar_.SetOverwriteMode(TOverwriteMode::omOverwrite);

  TUiHooksScope hooks({.processMessages = nullptr, .showMessage = [this](const std::string& text) {
                         progress_.Print("velmaret-cli: " + text);
                       }});
  bool opened = false;
  unJar_.OnActivate = [&](TZipCommon*) { opened = true; };
  unJar_.OnError = [this](TZipCommon*, const std::string& fileName, const std::string& extendedMsg,
                          const std::string&, int32_t code) {
    auto name = [this](const std::string& path) {
      return writesNoFile_ ? std::string(EntryName(path)) : path;
    };
    std::string file = fileName.empty() ? options_.archive : name(fileName);
    if (code == kErrorOpeningFile) unopened_ = fileName;
    // An entry left out for its local header, or for the volume it lies in, was matched.
    if (code == kBadLocalHeaderOffset || code == kNotAccessible) NoteSelected(fileName);
    Fail(ReportLine(code, file, code == kDiskFull ? name(extendedMsg) : extendedMsg));
  };
  if (progress_.Enabled())
    unJar_.OnProgress = [this](TZipCommon*, uint8_t, uint8_t byArchive) {
      progress_.Show(std::to_string(byArchive) + "%");
    };
  if (!options_.specs.empty())
    unJar_.OnExcludeFile = [this](TZipCommon*, const std::string& storedName) {
      NoteSelected(storedName);
    };
  // Without SPECs to note or a command's own step the event has nothing to do for any entry.
  if (onBegin || !options_.specs.empty())
    unJar_.OnBegin = [this](TZipCommon*, const std::string& fileName, int32_t, bool& extract) {
      NoteSelected(unJar_.Directory().StoredName);
      if (onBegin && !onBegin(EntryName(fileName), fileName)) extract = false;
    };
  unJar_.OnEnd = [this](TZipCommon* sender, const std::string& fileName, bool passed) {
    NoteSelected(unJar_.Directory().StoredName);
    // With OnEnd assigned the reader leaves the failed check's report to its caller: made here
    // as the reader makes it, unless the entry's output could not be made, which has been said.
    if (!passed && fileName != unopened_)
      sender->ReportError(fileName, "", options_.archive, kCrcCheckFailed);
    unopened_.clear();
    if (onEnd) onEnd(EntryName(fileName), passed);
  };

  int32_t count = unJar_.Extract();
  progress_.Clear();
  if (opened) {
    if (unJar_.OutOfMemory()) Fail("velmaret-cli: " + archive + ": out of memory");
    if (unJar_.HoldsNoEntries())
      Fail("velmaret-cli: " + archive + ": the archive holds no entries");
    // A damaged directory is said even when every entry that was found came out whole.
    if (unJar_.ReadByScan())
      Fail("velmaret-cli: " + archive +
           ": no central directory; entries found by scanning local headers");
    if (int64_t lost = unJar_.EntriesNotFound(); lost > 0)
      Fail("velmaret-cli: " + archive + ": " + std::to_string(lost) +
           (lost == 1 ? " listed entry was" : " listed entries were") + " not found");
    for (size_t i = 0; i < specMatched_.size(); ++i)
      if (!specMatched_[i]) Fail("velmaret-cli: nothing matches " + options_.specs[i]);
  }
  ran_ = opened;
  return count;
}

}  // namespace velmaret::cli
