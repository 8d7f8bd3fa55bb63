#include "archive/entry_selection.h"

#include "archive/internal_mask.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

inline bool IsNameSeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

// The folder part of a name: the text before its last "/" or "\", or up to and including its last
// ":"; a separator right after "X:" stays ("X:/x" gives "X:/"); a three-character text with ":"
// is a root and is kept whole.
std::string FolderPartOf(const std::string& path) {
  if (path.size() == 3 && path.find(':') != std::string::npos) return path;
  size_t i = path.find_last_of("/\\:");
  if (i == std::string::npos) return std::string();
  if (path[i] == ':') return path.substr(0, i + 1);
  if (i == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, i);
}

// Folder parts are compared with their separator appended ("/" for stored names).
std::string AddSeparator(std::string text) {
  if (!text.empty() && text.back() != '/') text.push_back('/');
  return text;
}

std::string FileNamePartOf(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !IsNameSeparator(path[i - 1])) --i;
  return path.substr(i);
}

}  // namespace

bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude) {
  if (name.empty()) return false;
  // The working name carries over from one specification to the next: the exclusion masks see
  // it as the previous pass left it (file-name part, "." appended).
  std::string working = name;
  const std::string nameDir = AddSeparator(FolderPartOf(name));
  for (size_t i = 0; i < fileSpec.size(); ++i) {
    if (fileSpec[i].empty()) continue;
    for (const std::string& mask : excludeSpec) {
      if (MatchNameToMask(working, mask)) {
        if (onExclude) onExclude(working);
        return false;
      }
    }
    // The list may be changed below; work on a copy of this entry.
    std::string spec = fileSpec[i];
    if (SameTextAscii(spec, name)) return true;
    working = name;
    const std::string specDir = AddSeparator(FolderPartOf(spec));
    if (!recurseDirs) {
      if (!SameTextAscii(nameDir, specDir)) continue;
    } else if (specDir.empty()) {
      // A specification without folder matches the file-name part in any folder.
      working = FileNamePartOf(working);
    }
    if (MatchNameToMask(working, spec)) return true;
    // Retry with "." appended to whichever has none, so "*.*" also takes "Makefile"; the
    // specification keeps its dot in the list.
    if (working.find('.') == std::string::npos) working.push_back('.');
    if (spec.find('.') == std::string::npos) {
      spec.push_back('.');
      fileSpec[i] = spec;
    }
    if (MatchNameToMask(working, spec)) return true;
  }
  return false;
}

bool MatchNameToMask(const std::string& name, const std::string& mask) {
  return TInternalMask(mask).Matches(name);
}

}  // namespace velmaret
