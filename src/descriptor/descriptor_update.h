#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmaret {

// What a run asks of every descriptor it writes, beyond the JAR's own content.
struct TDescriptorEdits {
  // Ignore the descriptor that stands where the new one goes.
  bool fresh = false;
  // --set NAME=VALUE in order: replaces the value where the name stands, else adds it at the end.
  std::vector<std::pair<std::string, std::string>> set;
  // --unset NAME: takes every line of that name out.
  std::vector<std::string> unset;
  // An absolute http or https URL that MIDlet-Jar-URL is made below; empty: relative.
  std::string urlBase;
};

// Why an edit cannot be applied to any descriptor, as a usage error says it; empty when it can.
std::string EditsFault(const TDescriptorEdits& edits);

// The descriptor that replaces an existing one.
struct TDescriptorUpdate {
  std::string bytes;
  // The old file is no descriptor (binary, not UTF-8, or a line that is not "name: value"): it is
  // not to be replaced, and `fault` says why.
  bool refused = false;
  std::string fault;
  // The old signature did not verify over the JAR and was left out.
  bool signatureDropped = false;
};

// Builds a descriptor from the plain one of the JAR's manifest (its size and URL lines, then
// the manifest's lines) and the old descriptor's bytes, if any:
// - the old descriptor's attributes whose names the manifest does not hold follow the plain
//   lines, in their old order, each once (its first value), trimmed, ended by CR LF;
// - MIDlet-Jar-Size is the plain one's; MIDlet-Jar-URL too, except that an old absolute URL
//   stays when no URL base is given;
// - the signature (MIDlet-Jar-RSA-SHA1 and MIDlet-Certificate-<n>-<m>) is carried only when it
//   verifies over the file at jarPath;
// - the edits apply last.
// Writes nothing; reads only the JAR, and that only to verify an old signature.
TDescriptorUpdate UpdateDescriptor(const std::string& plain, const std::optional<std::string>& old,
                                   const std::string& jarPath, const TDescriptorEdits& edits);

}  // namespace velmaret
