#pragma once

#include <string>

namespace velmaret {

// The OEM code page of stored names: "CP866" under a Russian locale (LC_ALL, LC_CTYPE or LANG,
// the first that is set, is "ru" or "ru_..."), else "CP437".
const char* OemCodePage();
// Converts OEM bytes to UTF-8; ASCII text comes back unchanged.
std::string OemToUtf8(const std::string& text);

}  // namespace velmaret
