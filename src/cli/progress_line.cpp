#include "cli/progress_line.h"

#include <cstdio>

#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "platform/file_system.h"

namespace velmaret::cli {

TProgressLine::TProgressLine(bool wanted) : enabled_(wanted && IsTerminal(2)) {}

void TProgressLine::Show(const std::string& text) {
  if (!enabled_ || (shown_ && text == text_)) return;
  text_ = text;
  std::fprintf(stderr, "\r\033[K%s", TerminalSafe(text).c_str());
  std::fflush(stderr);
  shown_ = true;
}

void TProgressLine::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void TProgressLine::Print(const std::string& line) {
  // What standard output holds so far comes first, so the two stay in order in one file.
  std::fflush(stdout);
  Clear();
  PrintErrorLine(line);
}

}  // namespace velmaret::cli
