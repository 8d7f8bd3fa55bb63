#pragma once

#include <string>

namespace velmaret {

// Host paths use "/" as the only folder separator; ":" is an ordinary character.

// Everything up to and including the last "/"; empty when there is none.
std::string ExtractFilePath(const std::string& path);
// Everything after the last "/".
std::string ExtractFileName(const std::string& path);
// The file name's text from its last "." on (empty when it has none).
std::string ExtractFileExt(const std::string& path);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The folder of a path: its folder part without the trailing "/", except for the root "/".
std::string ExtractFileDir(const std::string& path);
// ASCII-only letter folding, as names are compared in archives.
std::string AsciiLower(std::string text);
std::string AsciiUpper(std::string text);
bool SameTextAscii(const std::string& a, const std::string& b);
// Whether the platform can name path: no part longer than NAME_MAX (255) bytes and the whole
// shorter than PATH_MAX.
bool FitsPathLimits(const std::string& path);

}  // namespace velmaret
