// Placeholder until entry extraction lands.
#include "archive/zip_common.h"

namespace velmaret {

void TZipCommon::BuildOutputPath(const std::string& name) { currentFile_ = extractDir_ + name; }

}  // namespace velmaret
