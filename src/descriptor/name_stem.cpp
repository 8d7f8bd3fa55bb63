#include "descriptor/create_jad.h"
#include "platform/paths.h"

namespace velmaret {

std::string NameStem(const std::string& jarPath) {
  // The greedy group runs to the last "."; no "." is left after it, so there is one match.
  return CollectMatches("(.*)[.]", ExtractFileName(jarPath), 1);
}

std::string DescriptorPath(const std::string& jarPath) {
  return ExtractFilePath(jarPath) + NameStem(jarPath) + ".jad";
}

}  // namespace velmaret
