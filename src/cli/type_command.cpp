// velmaret-cli type FILE...: one line per file with what detection found.
#include <cstdio>
#include <string>

#include "archive/unzip/un_zip.h"
#include "cli/cli_commands.h"

namespace velmaret::cli {

namespace {

const char kTypeUsage[] =
    "Usage: velmaret-cli type FILE...\n"
    "\n"
    "Detects each file's archive type and prints one TAB-separated line per file:\n"
    "FILE, type (atJar, atZip, ...), start offset, ZIP records found (or -).\n";

}  // namespace

int RunTypeCommand(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs(kTypeUsage, stderr);
    return 2;
  }
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kTypeUsage, stdout);
    return 0;
  }
  for (const std::string& file : args) {
    TUnJar unJar(nullptr);
    unJar.SetArchiveFile(file);
    std::printf("%s\t%s\t%lld\t%s\n", file.c_str(), ArcTypeName(unJar.ArcType()),
                static_cast<long long>(unJar.StartOffset()),
                unJar.FoundHeaders().ToString().c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace velmaret::cli
