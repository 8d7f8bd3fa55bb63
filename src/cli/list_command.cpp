// velmaret-cli list [OPTIONS] ARCHIVE [SPEC...]: the entries extract would take, without
// decoding them.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/archive_run.h"
#include "cli/cli_commands.h"
#include "cli/null_entry_output.h"
#include "cli/terminal_text.h"

namespace velmaret::cli {

namespace {

const char kListIntro[] =
    "Usage: velmaret-cli list [OPTIONS] ARCHIVE [SPEC...]\n"
    "\n"
    "Lists the entries that extract would take from ARCHIVE with the same SPECs and options,\n"
    "in directory order: size, packed size, method, date and time, CRC-32 and the name that\n"
    "extract would give it. A total line ends the list. Nothing is decoded or written.\n"
    "Reports and exit status are those of extract.\n"
    "\n";

// The columns of a list line: width (negative: left-aligned) and the gap before each.
constexpr int kWidths[] = {10, 10, -9, -19, -8, 0};
// Both arrays are indexed by field in PrintLine, so a new column needs an entry in each. The name
// has width 0 and is never padded.
constexpr int kGaps[] = {0, 1, 2, 2, 2, 2};

// One list line of six fields: in columns, or TAB-separated for scripts (after the field
// first, when there is one).
void PrintLine(const std::array<std::string_view, 6>& fields, bool tsv,
               std::string_view first = {}) {
  std::string line;
  // Only the TAB-separated form carries the extra field; in columns, first is ignored and
  // ListArchive prints the archive's name as a heading instead.
  if (tsv && !first.empty()) {
    line += first;
    line += '\t';
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string_view field = fields[i];
    if (tsv) {
      if (i > 0) line += '\t';
      line += field;
      continue;
    }
    line.append(static_cast<size_t>(kGaps[i]), ' ');
    size_t width = static_cast<size_t>(std::abs(kWidths[i]));
    // A field wider than its column is printed whole and pushes the rest to the right. Otherwise
    // numbers are padded in front and texts behind: a size of 1234 gets 6 blanks before it.
    size_t pad = field.size() < width ? width - field.size() : 0;
    if (kWidths[i] > 0) line.append(pad, ' ');
    line += field;
    if (kWidths[i] < 0 && i + 1 < fields.size()) line.append(pad, ' ');
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// The table's index is the ZIP method number, so its order is fixed: 8 gives "deflated". Numbers
// without a name, such as 10, come out as "method10" instead of failing.
std::string MethodName(uint32_t method) {
  static const char* const kNames[] = {"stored",   "shrunk",   "reduced1", "reduced2",
                                       "reduced3", "reduced4", "imploded", "tokenized",
                                       "deflated", "deflate64"};
  if (method < std::size(kNames)) return kNames[method];
  switch (method) {
    case 12:
      return "bzip2";
    case 14:
      return "lzma";
    case 93:
      return "zstd";
    case 95:
      return "xz";
    case 98:
      return "ppmd";
    case 99:
      return "aes";
    default:
      return "method" + std::to_string(method);
  }
}

// A DOS date-time as it is stored: "2021-05-03 04:03:00".
std::string DosDateTimeText(uint32_t value) {
  // The template supplies the separators, and put overwrites the digits between them from the last
  // to the first, which gives leading zeros. Fields are not checked: a value of 0 reads
  // "1980-00-00 00:00:00".
  std::string text = "0000-00-00 00:00:00";
  auto put = [&](size_t at, unsigned number, int digits) {
    for (int i = digits - 1; i >= 0; --i, number /= 10)
      text[at + static_cast<size_t>(i)] = static_cast<char>('0' + number % 10);
  };
  // From the top: 7 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of minute and 5
  // of seconds halved. 0x52A32060 holds 41, 5, 3, 4, 3 and 0, which is 2021-05-03 04:03:00. The
  // year ends at 2107, so four digits suffice.
  put(0, 1980 + (value >> 25), 4);
  put(5, (value >> 21) & 15, 2);
  put(8, (value >> 16) & 31, 2);
  put(11, (value >> 11) & 31, 2);
  put(14, (value >> 5) & 63, 2);
  put(17, (value & 31) * 2, 2);
  return text;
}

// Fills all eight places from the right, so 0x1f gives "0000001f" and the CRC column keeps its
// width.
std::string HexText(uint32_t value) {
  static const char kHex[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kHex[value & 15];
  return text;
}

// Sums over all archives of a run; 64 bits wide, since entry sizes add up across archives.
struct TListTotals {
  uint64_t size = 0, packed = 0, entries = 0;
};

// Lists one archive; adds its entries to totals and returns true when anything failed.
bool ListArchive(const TExtractOptions& options, bool nameTheArchive, TListTotals& totals) {
  TArchiveRun run(options, true);
  const std::string archiveField = nameTheArchive ? TerminalSafe(options.archive) : "";
  // This archive's own sums, kept apart from totals so that its total line does not include the
  // archives before it.
  uint64_t totalSize = 0, totalPacked = 0, count = 0;
  auto print = [&](std::string_view entryName) {
    const std::string name = TerminalSafe(entryName);
    // Everything but the name is read from the reader's current entry, so print may only be called
    // from the run's callbacks, while that entry is current.
    TUnJar& unJar = run.Reader();
    const TEntryInfo& entry = unJar.EntryInfo();
    const TEntryRecord& record = unJar.EntryRecord();
    const TLocalHeader& local = unJar.Directory().LocalHeader;
    const std::string size = std::to_string(entry.UncompressedSize);
    const std::string packed = std::to_string(entry.CompressedSize);
    // The CRC comes from the entry's record once its sizes are known, otherwise from the local
    // header.
    const std::string crc = HexText(record.SizesKnown ? record.Crc32 : local.Crc32());
    const std::string method = MethodName(entry.Method);
    const std::string when = DosDateTimeText(local.DosDateTime());
    run.Progress().Clear();
    // The heading waits for the first entry, so an archive without matching entries shows just its
    // total line.
    if (count == 0 && !options.tsv)
      PrintLine({"Size", "Packed", "Method", "Date and time", "CRC-32", "Name"}, false);
    PrintLine({size, packed, method, when, crc, name}, options.tsv, archiveField);
    totalSize += entry.UncompressedSize;
    totalPacked += entry.CompressedSize;
    ++count;
  };
  // Files are listed as they are offered and then skipped; folder entries reach their end.
  run.onBegin = [&](std::string_view name, const std::string&) {
    print(name);
    return false;
  };
  run.onEnd = [&](std::string_view name, bool) { print(name); };
  TNullEntryOutput nowhere;
  run.Reader().SetEntryOutput(&nowhere);
  if (nameTheArchive && !options.tsv) std::printf("%s:\n", archiveField.c_str());
  run.Run();
  // A run that never got going has no total line, but TAB-separated output has none in any case,
  // so scripts read only entries.
  if (run.Ran() && !options.tsv) {
    std::string entries = std::to_string(count) + (count == 1 ? " entry" : " entries");
    PrintLine({std::to_string(totalSize), std::to_string(totalPacked), "", "", "", entries}, false);
  }
  // Added even when the run failed, so the grand total matches the lines that were printed.
  totals.size += totalSize;
  totals.packed += totalPacked;
  totals.entries += count;
  return run.Failed();
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args) {
  TExtractOptions options;
  int status = ParseExtractOptions("list", kListIntro, args, options);
  if (status >= 0) return status;

  TListTotals totals;
  // A single archive gets no name heading and no grand total; its own total line is enough.
  if (!options.archives) return ListArchive(options, false, totals) ? 1 : 0;
  // -a: every argument is an archive, each listed under its name, and one total over all.
  bool failed = false;
  const std::vector<TExtractOptions> archives = EachArchive(options);
  for (size_t i = 0; i < archives.size(); ++i) {
    if (i > 0 && !options.tsv) std::printf("\n");
    // The call stands on the right of |=, which does not short-circuit, so the remaining archives
    // are still listed after one fails.
    failed |= ListArchive(archives[i], true, totals);
  }
  if (!options.tsv) {
    const std::string entries = std::to_string(totals.entries) +
                                (totals.entries == 1 ? " entry in " : " entries in ") +
                                std::to_string(archives.size()) + " archives";
    std::printf("\n");
    PrintLine({std::to_string(totals.size), std::to_string(totals.packed), "", "", "", entries},
              false);
  }
  return failed ? 1 : 0;
}

}  // namespace velmaret::cli
