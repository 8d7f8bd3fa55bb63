#pragma once

#include <string>
#include <vector>

#include "descriptor/jad_check.h"

namespace velmaret::test {

// Each finding of a check as "jad|mf|jar:LINE:tag", then ":STATUS" for an error (the install
// status that installers report), ":w" for a warning, ":n" for a note.
std::vector<std::string> Brief(const TSuiteCheck& check);

}  // namespace velmaret::test
