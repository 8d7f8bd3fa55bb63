#pragma once

#include <string>
#include <vector>

namespace velmaret::test {

// Plain models of what a descriptor holds after its first two lines, computed from a whole
// manifest held in memory: a check on the writer, which streams.

// The manifest's lines by the line rules (LF ends a line, CR left out, Ctrl-Z ends the text or
// the rest of its line).
std::vector<std::string> LinesByLineRules(const std::string& manifest);
// Those lines, each ended by CR LF: the descriptor as the line rules alone give it.
std::string ByLineRules(const std::string& manifest);
// The descriptor as it is written: continuation lines joined, per-entry sections and the
// manifest's own MIDlet-Jar-Size and MIDlet-Jar-URL lines left out.
std::string ByDescriptorRules(const std::string& manifest);

// What of the descriptor rules a manifest needs.
struct DescriptorFeatures {
  bool continuationLines = false;
  bool perEntrySections = false;
  bool ownJarSizeOrUrl = false;
  bool Any() const { return continuationLines || perEntrySections || ownJarSizeOrUrl; }
};
DescriptorFeatures FeaturesOf(const std::string& manifest);

}  // namespace velmaret::test
