// velmaret-cli type [-l] FILE...: one line per file with what detection found.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/arc_type_words.h"
#include "archive/unzip/un_zip.h"
#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/recognised_kind.h"
#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "platform/file_status.h"
#include "platform/file_system.h"

namespace velmaret::cli {

namespace {

const char kTypeUsage[] =
    "Usage: velmaret-cli type [-l] FILE...\n"
    "\n"
    "Detects each file's archive type and prints one TAB-separated line per file: FILE, the\n"
    "type (atJar, atZip, ...), the position where the reader starts reading the entries (for a\n"
    "ZIP archive with a directory, the central directory's position; -1 when nothing was\n"
    "found), and the ZIP records found (or -). A file that cannot be read gets its line and\n"
    "the reason on standard error (exit status 1).\n"
    "\n"
    "Options:\n"
    "  -l                 say it in words: the kind, and where its entries are read from\n"
    "  -h, --help         show this help\n";

// Why a file cannot be read, or "" when it can.
std::string ReasonUnreadable(const std::string& path) {
  TFileStatus st;
  if (!GetFileStatus(path, st)) return std::strerror(errno);
  if (!st.exists) return std::strerror(ENOENT);
  if (st.kind == TEntryKind::Folder) return std::strerror(EISDIR);
  int fd = FileOpen(path, fmOpenRead | fmShareDenyNone);
  // Named pipes and sockets are refused as EINVAL, which would read as a fault of the call.
  if (fd < 0) return LastError() == EINVAL ? "not a regular file" : std::strerror(LastError());
  FileClose(fd);
  return "";
}

// The line of -l: the kind in words and where the entries are read from.
std::string Description(const std::string& file, const TUnJar& unJar) {
  const TArcType type = RecognisedKind(file, unJar.ArcType(), unJar.FoundHeaders());
  std::string text = file + ": " + ArcTypeWords(type);
  int64_t at = unJar.StartOffset();
  if (at < 0 || !IsRecognised(type)) return text;
  THeaderTypeState found = unJar.FoundHeaders();
  std::string position = std::to_string(at);
  if (!IsZipKind(type))
    text += ", archive data from byte " + position;
  else if (found.Contains(THeaderType::htCentral))
    text += ", central directory at byte " + position;
  else if (EndRecordCountsNoEntries(unJar.Directory()))
    text += ", empty: its end record lists no entries";
  else
    text += ", no central directory: local headers scanned from byte " + position;
  if (!found.Empty()) text += " (records found: " + HeaderWords(found) + ")";
  return text;
}

}  // namespace

int RunTypeCommand(const std::vector<std::string>& args) {
  bool words = false;
  std::vector<std::string> files;
  const std::vector<TCommandOption> table = {
      {'l', nullptr, nullptr, [&](const std::string&) { return words = true; }},
  };
  if (int status = ParseCommandOptions("type", args, table, kTypeUsage, files); status >= 0)
    return status;
  if (files.empty()) return UsageError("type", "no file given");

  int status = 0;
  for (const std::string& file : files) {
    TUnJar unJar(nullptr);
    unJar.SetArchiveFile(file);
    std::string reason = ReasonUnreadable(file);
    // The kind of a file that cannot be read is not known; the TAB-separated line stays as
    // detection gives it.
    if (words && !reason.empty())
      std::printf("%s: %s\n", TerminalSafe(file).c_str(), ArcTypeWords(TArcType::atFileOpenErr));
    else if (words)
      std::printf("%s\n", TerminalSafe(Description(file, unJar)).c_str());
    else
      std::printf("%s\t%s\t%lld\t%s\n", TerminalSafe(file).c_str(), ArcTypeName(unJar.ArcType()),
                  static_cast<long long>(unJar.StartOffset()),
                  unJar.FoundHeaders().ToString().c_str());
    if (!reason.empty()) {
      PrintErrorLine("velmaret-cli: " + file + ": " + reason);
      status = 1;
    }
  }
  return status;
}

}  // namespace velmaret::cli
