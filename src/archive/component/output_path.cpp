// The output path of an entry: ExtractDir and the stored name, which never leads outside it.
#include "archive/component/output_path.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "archive/component/zip_common.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

// Whether a name (without drive prefix) is already as SafeRelativeName leaves it: no leading
// separator and no empty, "." or ".." part, which is what nearly every stored name is.
// Whether the part that begins at start is empty, "." or "..". An empty last part is the ending
// of a folder entry, which stays.
inline bool IsDroppedPart(const char* p, size_t n, size_t start) {
  if (start == n) return false;
  if (p[start] == '/') return true;
  if (p[start] != '.') return false;
  if (start + 1 == n || p[start + 1] == '/') return true;
  return p[start + 1] == '.' && (start + 2 == n || p[start + 2] == '/');
}

bool IsTidy(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  if (IsDroppedPart(p, n, 0)) return false;
  // A part begins after each "/"; the name is looked at eight bytes at a time for them.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    const uint64_t slashes = word ^ (kOnes * '/');
    if (((slashes - kOnes) & ~slashes & kHighs) == 0) continue;
    for (size_t k = i; k < i + 8; ++k)
      if (p[k] == '/' && IsDroppedPart(p, n, k + 1)) return false;
  }
  for (; i < n; ++i)
    if (p[i] == '/' && IsDroppedPart(p, n, i + 1)) return false;
  return true;
}

}  // namespace

std::string SafeRelativeName(const std::string& name) {
  std::string out;
  AppendSafeRelativeName(out, name);
  return out;
}

void AppendSafeRelativeName(std::string& out, std::string_view rest) {
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  if (IsTidy(rest)) {
    out.append(rest);
    return;
  }
  out.reserve(out.size() + rest.size());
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
}

void TZipCommon::BuildOutputPath(const std::string& name) {
  if (extractDir_.empty()) SetExtractDir("");
  if (extractDir_.empty()) extractDir_ = IncludeTrailingPathDelimiter(GetCurrentDir());
  // The path is made in place: a run builds one for each of its many entries.
  currentFile_.assign(extractDir_);
  if (currentFile_.back() != '/') currentFile_ += '/';
  const size_t folder = currentFile_.size();
  AppendSafeRelativeName(currentFile_, name);
  if (!useStoredDirs_) {
    // A folder entry has no file part and so comes out as ExtractDir itself.
    const size_t slash = currentFile_.rfind('/');
    if (slash >= folder) currentFile_.erase(folder, slash + 1 - folder);
  }
}

}  // namespace velmaret
