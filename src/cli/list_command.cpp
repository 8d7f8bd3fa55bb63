// velmaret-cli list [OPTIONS] ARCHIVE [SPEC...]: the entries extract would take, without
// decoding them.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/archive_run.h"
#include "cli/cli_commands.h"
#include "cli/null_entry_output.h"

namespace velmaret::cli {

namespace {

const char kListIntro[] =
    "Usage: velmaret-cli list [OPTIONS] ARCHIVE [SPEC...]\n"
    "\n"
    "Lists the entries that extract would take from ARCHIVE with the same SPECs and options,\n"
    "in directory order: size, packed size, method, date and time, CRC-32 and the name as it\n"
    "would be extracted (below DIR). A total line ends the list. Nothing is decoded or\n"
    "written. Reports and exit status are those of extract.\n"
    "\n";

const char kLineFormat[] = "%10s %10s  %-9s  %-19s  %-8s  %s\n";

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
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (value >> 25),
                (value >> 21) & 15, (value >> 16) & 31, (value >> 11) & 31, (value >> 5) & 63,
                (value & 31) * 2);
  return text;
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args) {
  const std::string usage =
      std::string(kListIntro) + kSpecHelp + "\nOptions:\n" +
      "  --tsv              one line of TAB-separated fields per entry, for scripts:\n"
      "                     size, packed size, method, date and time, CRC-32, name\n" +
      kExtractOptionsHelp + "  -h, --help         show this help\n";
  TExtractOptions options;
  int status = ParseExtractOptions("list", usage, args, options);
  if (status >= 0) return status;

  TArchiveRun run(options, true);
  uint64_t totalSize = 0, totalPacked = 0, count = 0;
  auto print = [&](const std::string& name) {
    TUnJar& unJar = run.Reader();
    const TEntryInfo& entry = unJar.EntryInfo();
    const TEntryRecord& record = unJar.EntryRecord();
    const TLocalHeader& local = unJar.Directory().LocalHeader;
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08" PRIx32, record.SizesKnown ? record.Crc32 : local.Crc32());
    std::string size = std::to_string(entry.UncompressedSize);
    std::string packed = std::to_string(entry.CompressedSize);
    std::string method = MethodName(entry.Method);
    std::string when = DosDateTimeText(local.DosDateTime());
    run.Progress().Clear();
    if (options.tsv) {
      std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", size.c_str(), packed.c_str(), method.c_str(),
                  when.c_str(), crc, name.c_str());
    } else {
      if (count == 0)
        std::printf(kLineFormat, "Size", "Packed", "Method", "Date and time", "CRC-32", "Name");
      std::printf(kLineFormat, size.c_str(), packed.c_str(), method.c_str(), when.c_str(), crc,
                  name.c_str());
    }
    totalSize += entry.UncompressedSize;
    totalPacked += entry.CompressedSize;
    ++count;
  };
  // Files are listed as they are offered and then skipped; folder entries reach their end.
  run.onBegin = [&](const std::string& name) {
    print(name);
    return false;
  };
  run.onEnd = [&](const std::string& name, bool) { print(name); };
  TNullEntryOutput nowhere;
  run.Reader().SetEntryOutput(&nowhere);
  run.Run();
  if (run.Ran() && !options.tsv) {
    std::string entries = std::to_string(count) + (count == 1 ? " entry" : " entries");
    std::printf(kLineFormat, std::to_string(totalSize).c_str(), std::to_string(totalPacked).c_str(),
                "", "", "", entries.c_str());
  }
  return run.Failed() ? 1 : 0;
}

}  // namespace velmaret::cli
