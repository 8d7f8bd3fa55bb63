#pragma once

#include <string>

namespace velmaret::cli {

// Standard output goes out in 64 KiB blocks when it is no terminal (a pipe or a file, read by
// a program) and line by line on a terminal. Every line for standard error is written after
// what standard output holds so far, so that the two stay in order when both go to one file.

// Sets the buffering of standard output; called before anything is written to it.
void SetUpStandardOutput();

// Writes what standard output holds; false when that failed (the reason is kept for
// FinishStandardOutput).
bool FlushStandardOutput();

// Writes line, terminal-safe and with a newline added, to standard error after flushing
// standard output.
void PrintErrorLine(const std::string& line);

// Flushes standard output. Returns "" when everything written to it arrived, else why not.
std::string FinishStandardOutput();

}  // namespace velmaret::cli
