// The output path of an entry: ExtractDir and the stored name, which never leads outside it.
#include "archive/component/output_path.h"

#include <string_view>

#include "archive/component/zip_common.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

std::string SafeRelativeName(const std::string& name) {
  std::string_view rest(name);
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::string out;
  out.reserve(rest.size());
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty() && part != "." && part != "..") {
      out.append(part);
      if (slash != std::string_view::npos) out += '/';
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  // A name whose last part was dropped ("a/..") ends up as its folder.
  return out;
}

void TZipCommon::BuildOutputPath(const std::string& name) {
  if (extractDir_.empty()) SetExtractDir("");
  if (extractDir_.empty()) extractDir_ = IncludeTrailingPathDelimiter(GetCurrentDir());
  std::string folder = IncludeTrailingPathDelimiter(extractDir_);
  std::string relative = SafeRelativeName(name);
  if (useStoredDirs_) {
    currentFile_ = folder + relative;
  } else {
    // A folder entry has no file part and so comes out as ExtractDir itself.
    currentFile_ = folder + ExtractFileName(relative);
  }
}

}  // namespace velmaret
