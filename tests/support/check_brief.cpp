/*
 * Shortens a check's findings to strings in their original order, so that tests can compare whole
 * lists.
 */
#include "support/check_brief.h"

namespace velmaret::test {

std::vector<std::string> Brief(const TSuiteCheck& check) {
  std::vector<std::string> out;
  for (const TJadFinding& f : check.findings) {
    // A path that is neither the check's descriptor nor its JAR counts as mf.
    std::string where = f.file == check.descriptor ? "jad" : f.file == check.jar ? "jar" : "mf";
    std::string kind = f.severity == TFindingSeverity::fsWarning ? ":w"
                       : f.severity == TFindingSeverity::fsNote  ? ":n"
                                                                 : ":" + std::to_string(f.status);
    out.push_back(where + ":" + std::to_string(f.line) + ":" + f.tag + kind);
  }
  return out;
}

}  // namespace velmaret::test
