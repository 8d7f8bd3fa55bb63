#pragma once

#include <string>

#include "archive/arc_types.h"

namespace velmaret {

// The archive kind in words, for people: "JAR archive", "RAR archive", "unrecognised file".
const char* ArcTypeWords(TArcType type);
// The ZIP records found, in words: "local header, central header, end record"; "" for none.
std::string HeaderWords(THeaderTypeState headers);

}  // namespace velmaret
