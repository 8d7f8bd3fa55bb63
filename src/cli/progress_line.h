#pragma once

#include <string>

namespace velmaret::cli {

// The one progress line of a command: shown on standard error only when that is a terminal, and
// rewritten in place. Every other line for standard error goes through Print, which clears the
// progress line first so that the two never mix. Both show their text terminal-safe.
class TProgressLine {
 public:
  // Enabled when wanted and standard error is a terminal.
  explicit TProgressLine(bool wanted = true);
  ~TProgressLine() { Clear(); }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;

  bool Enabled() const { return enabled_; }
  // Shows text as the progress line; nothing is written when it is the text already shown.
  void Show(const std::string& text);
  // Removes the progress line from the terminal.
  void Clear();
  // Writes one line (a newline is added) to standard error, after flushing standard output.
  void Print(const std::string& line);

 private:
  bool enabled_;
  bool shown_ = false;
  std::string text_;
};

}  // namespace velmaret::cli
