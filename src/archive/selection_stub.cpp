// TEMPORARY: stands in for entry selection until it lands on main; removed at the merge.
#include "archive/entry_selection.h"

namespace velmaret {

namespace {
bool Match(const char* n, const char* m) {
  if (!*m) return !*n;
  // The star first stands for no characters, then takes one character of n and tries again: "*.c"
  // on "a.c" fails at "a", takes it, then matches ".c".
  if (*m == '*') return Match(n, m + 1) || (*n && Match(n + 1, m));
  if (!*n) return false;
  char a = *n, b = *m;
  if (a >= 'A' && a <= 'Z') a += 32;
  if (b >= 'A' && b <= 'Z') b += 32;
  return (*m == '?' || a == b) && Match(n + 1, m + 1);
}
}  // namespace

bool MatchNameToMask(const std::string& name, const std::string& mask) {
  return Match(name.c_str(), mask.c_str());
}

bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude) {
  if (name.empty()) return false;
  // "a/b.c" gives "b.c"; a name without "/" is its own file part.
  std::string file = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  // Exclusions come first, so a name that both lists match is refused.
  for (const auto& x : excludeSpec)
    if (MatchNameToMask(name, x) || MatchNameToMask(file, x)) {
      if (onExclude) onExclude(name);
      return false;
    }
  for (const auto& s : fileSpec) {
    // The && binds before the ?:, so a spec containing "/", or a run without recurseDirs, is
    // tested against the whole name only.
    if (s.find('/') == std::string::npos && recurseDirs
            ? MatchNameToMask(file, s) || MatchNameToMask(name, s)
            : MatchNameToMask(name, s))
      return true;
  }
  return false;
}

}  // namespace velmaret
