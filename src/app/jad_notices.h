#pragma once

#include <exception>
#include <string>

#include "descriptor/pending_jad.h"

namespace velmaret::app {

// What the window tells of a descriptor it wrote, in Russian: that the suite will not install
// (the check's first error and the count of the others), and that an old signature was left
// out. Empty when there is nothing to tell.
std::string JadNotice(const std::string& descriptorPath, const TJadOutcome& outcome);

// The error box's text for a failure: the message on the first line, and where it names no
// cause, the file's name and the cause on a second line.
std::string ErrorBoxMessage(const std::exception& e);

}  // namespace velmaret::app
