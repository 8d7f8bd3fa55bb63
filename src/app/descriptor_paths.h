#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmaret::app {

// Called for a descriptor whose JAR cannot be added, with a message that names it.
using TDescriptorProblem = std::function<void(const std::string& message)>;

// The paths given to the window, with each descriptor (a name ending in ".jad", any letter case)
// replaced by the JAR its MIDlet-Jar-URL names beside it: a file manager hands the window a
// suite's .jad as readily as its JAR. A descriptor that cannot be read, or whose JAR is not
// there, is left out and reported; every other path stays as it is, in its place.
std::vector<std::string> JarsForDescriptors(const std::vector<std::string>& paths,
                                            const TDescriptorProblem& onProblem);

}  // namespace velmaret::app
