#pragma once

#include "archive/arc_type_words.h"

namespace velmaret::cli {

using velmaret::ArcTypeWords;
using velmaret::HeaderWords;

}  // namespace velmaret::cli
