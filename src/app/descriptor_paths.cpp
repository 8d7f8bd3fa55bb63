/*
 * Replaces each descriptor path by its JAR in a single pass that keeps the input order. A path
 * yields at most one result, and an Exception ends only that path's turn, after a report through
 * the callback. Two descriptors that name one JAR put it in the list twice.
 */
#include "descriptor_paths.h"

#include "descriptor/attribute_reader.h"
#include "descriptor/suite_files.h"
#include "platform/exception.h"
#include "platform/file_system.h"

namespace velmaret::app {

std::vector<std::string> JarsForDescriptors(const std::vector<std::string>& paths,
                                            const TDescriptorProblem& onProblem) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& path : paths) {
    // A folder may have a descriptor's name too; it passes through unread.
    if (!IsDescriptorName(path) || DirectoryExists(path)) {
      out.push_back(path);
      continue;
    }
    try {
      // Syntax faults of the descriptor do not matter here: only the URL is taken.
      TFindingList findings;
      TAttributeReader reader(TAttributeFormat::afDescriptor, path, findings);
      ReadSuiteFile(path, reader);
      const TAttribute* url = reader.Find("MIDlet-Jar-URL");
      // url is null when the attribute is absent; the result is still a JAR name to look for.
      const std::string jar = JarOfDescriptor(path, url);
      if (FileExists(jar)) {
        out.push_back(jar);
      } else if (url && !url->value.empty()) {
        onProblem(path + ": the JAR that MIDlet-Jar-URL names (" + url->value +
                  ") is not beside it");
      } else {
        onProblem(path + ": no MIDlet-Jar-URL, and no " + jar + " beside it");
      }
    } catch (const Exception& e) {
      onProblem(e.what());
    }
  }
  return out;
}

}  // namespace velmaret::app
