#pragma once

#include <string>
#include <string_view>

namespace velmaret::cli {

// Text as the CLI prints it: stored names and messages come from archives and may hold anything,
// so control characters (C0, DEL and C1, TAB and newline among them) and bytes that are not
// valid UTF-8 are shown as \xHH escapes, never sent raw to a terminal or a script.
std::string TerminalSafe(std::string_view text);
// TerminalSafe(text) appended to out.
void AppendTerminalSafe(std::string& out, std::string_view text);

}  // namespace velmaret::cli
