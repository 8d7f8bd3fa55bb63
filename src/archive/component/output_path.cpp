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

// Whether a name (without drive prefix) is surely as SafeRelativeName leaves it, which is what
// nearly every stored name is: it begins with neither "/" nor "." and holds neither "//" nor "/.".
// (Some names that fail this are tidy too, ".profile" say; they take the part-by-part way.)
bool IsSurelyTidy(std::string_view name) {
  const char* p = name.data();
  const size_t n = name.size();
  if (n == 0) return true;
  if (p[0] == '/' || p[0] == '.') return false;
  // Eight pairs of bytes at a time: a byte that is "/" beside a next byte that is "/" or ".".
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
  // The high bit of each byte of x that is zero.
  auto zeros = [](uint64_t x) { return ~(((x & kLows) + kLows) | x | kLows); };
  uint64_t found = 0;
  size_t i = 0;
  for (; i + 9 <= n; i += 8) {
    uint64_t here, next;
    std::memcpy(&here, p + i, 8);
    std::memcpy(&next, p + i + 1, 8);
    found |=
        zeros(here ^ (kOnes * '/')) & (zeros(next ^ (kOnes * '/')) | zeros(next ^ (kOnes * '.')));
  }
  if (found) return false;
  for (; i + 1 < n; ++i)
    if (p[i] == '/' && (p[i + 1] == '/' || p[i + 1] == '.')) return false;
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
  if (IsSurelyTidy(rest)) {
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
