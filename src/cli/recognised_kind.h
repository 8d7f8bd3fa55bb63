#pragma once

#include <string>

#include "archive/arc_types.h"

namespace velmaret::cli {

// The kind that the CLI names for a file that detection took as type, with the ZIP records it
// found. In an ELF executable a signature is a byte pattern of the program's code or data, not
// an archive, unless it is a ZIP archive whose central directory was found: atNA.
TArcType RecognisedKind(const std::string& path, TArcType type, THeaderTypeState found);

}  // namespace velmaret::cli
