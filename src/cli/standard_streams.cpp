#include "cli/standard_streams.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/terminal_text.h"
#include "platform/file_system.h"

namespace velmaret::cli {

namespace {

constexpr size_t kBlockSize = 64 * 1024;

// The errno of the first flush of standard output that failed (workers of jad print errors
// too).
std::atomic<int> gFirstError{0};

}  // namespace

void SetUpStandardOutput() {
  static char block[kBlockSize];
  if (IsTerminal(1))
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  else
    std::setvbuf(stdout, block, _IOFBF, sizeof block);
}

bool FlushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0) return true;
  int expected = 0;
  gFirstError.compare_exchange_strong(expected, errno);
  return false;
}

void PrintErrorLine(const std::string& line) {
  FlushStandardOutput();
  std::string text = TerminalSafe(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string FinishStandardOutput() {
  if (FlushStandardOutput() && !std::ferror(stdout)) return "";
  int error = gFirstError.load();
  // A block that failed while the command printed leaves only the error flag behind.
  return error != 0 ? std::strerror(error) : "write error";
}

}  // namespace velmaret::cli
