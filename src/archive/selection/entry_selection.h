#pragma once

#include <functional>
#include <string>

#include "archive/component_types.h"

namespace velmaret {

// Whether the stored name (folder separators "/") takes part in the run: tested against each
// file spec of fileSpec in order, after the exclusion masks. May append "." to entries of
// fileSpec (the retry rule). onExclude receives the name as tested when an exclusion applies.
bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude);

// Matches one name against one wildcard mask ("*" and "?", ASCII letters without case).
bool MatchNameToMask(const std::string& name, const std::string& mask);

}  // namespace velmaret
