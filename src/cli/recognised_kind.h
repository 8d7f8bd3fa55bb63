#pragma once

#include <string>

#include "archive/arc_types.h"

namespace velmaret::cli {

// The kind that the CLI names for a file that detection took as type. In an ELF executable a
// signature of a kind the reader cannot open (any but the ZIP family, whose directory it reads)
// is a byte pattern of the program's code or data, not an archive: atNA.
TArcType RecognisedKind(const std::string& path, TArcType type);

}  // namespace velmaret::cli
