#include "archive/selection/entry_selection.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "archive/selection/internal_mask.h"

namespace velmaret {

namespace {

// This test runs once per entry of the directory, so it works on views of the name and
// allocates nothing on its common paths.

// Character classes, looked up once per character.
constexpr uint8_t kSeparator = 1;  // "/", "\\", ":"
constexpr uint8_t kDot = 2;
constexpr uint8_t kMatcher =
    4;  // "*", "?", and the zero character (only the end of a name matches it)

constexpr auto kClasses = [] {
  std::array<uint8_t, 256> classes{};
  classes['/'] = classes['\\'] = classes[':'] = kSeparator;
  classes['.'] = kDot;
  classes['*'] = classes['?'] = classes[0] = kMatcher;
  return classes;
}();

inline uint8_t ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
inline bool IsNameSeparator(char c) { return ClassOf(c) & kSeparator; }

inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// The folder part of a name: the text before its last "/" or "\", or up to and including its last
// ":"; a separator right after "X:" stays ("X:/x" gives "X:/"); a three-character text with ":"
// is a root and is kept whole.
std::string_view FolderPartOf(std::string_view path) {
  if (path.size() == 3 && path.find(':') != std::string_view::npos) return path;
  size_t i = path.size();
  while (i > 0 && !IsNameSeparator(path[i - 1])) --i;
  if (i == 0) return {};
  --i;
  if (path[i] == ':') return path.substr(0, i + 1);
  if (i == 2 && path[1] == ':') return path.substr(0, 3);
  return path.substr(0, i);
}

// Folder parts compare with their separator appended ("/" for stored names): "a" and "a/" are
// the same folder.
bool SameFolder(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a.back() == '/') a.remove_suffix(1);
  if (b.back() == '/') b.remove_suffix(1);
  return SameText(a, b);
}

std::string_view FileNamePartOf(std::string_view path) {
  size_t i = path.size();
  while (i > 0 && !IsNameSeparator(path[i - 1])) --i;
  return path.substr(i);
}

bool HasDot(std::string_view text) { return text.find('.') != std::string_view::npos; }

// What one look at a mask tells: whether it needs the matcher (wildcards, or a zero character,
// which only the end of a name matches), whether it has a "." and a folder separator.
struct MaskFacts {
  bool needsMatcher = false;
  bool hasDot = false;
  bool hasSeparator = false;
};

MaskFacts FactsOf(std::string_view mask) {
  uint8_t classes = 0;
  for (char c : mask) classes |= ClassOf(c);
  return {(classes & kMatcher) != 0, (classes & kDot) != 0, (classes & kSeparator) != 0};
}

// MatchNameToMask of name (with "." appended when withDot) against mask. A mask without "*" or
// "?" compiles to literals only, which match exactly the texts equal to it without regard to
// ASCII case; that case is compared directly, lengths first, without compiling.
bool MatchSpec(std::string_view name, bool withDot, std::string_view mask, bool needsMatcher) {
  if (mask.empty()) return false;
  if (needsMatcher) return TInternalMask(mask).Matches(name, withDot);
  if (mask.back() == '.' && !withDot && !HasDot(name)) withDot = true;
  if (name.size() + (withDot ? 1 : 0) != mask.size()) return false;
  if (withDot && mask.back() != '.') return false;
  return SameText(name, mask.substr(0, name.size()));
}

bool MatchSpec(std::string_view name, bool withDot, std::string_view mask) {
  return MatchSpec(name, withDot, mask, FactsOf(mask).needsMatcher);
}

}  // namespace

bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude) {
  if (name.empty()) return false;
  // The working name carries over from one file spec to the next: the exclusion masks see
  // it as the previous pass left it (file-name part, "." appended).
  std::string_view working = name;
  bool workingDot = false;
  for (size_t i = 0; i < fileSpec.size(); ++i) {
    if (fileSpec[i].empty()) continue;
    for (const std::string& mask : excludeSpec) {
      if (MatchSpec(working, workingDot, mask)) {
        if (onExclude) onExclude(std::string(working) + (workingDot ? "." : ""));
        return false;
      }
    }
    std::string& spec = fileSpec[i];
    if (SameText(spec, name)) return true;
    working = name;
    workingDot = false;
    MaskFacts facts = FactsOf(spec);
    const std::string_view specDir = facts.hasSeparator ? FolderPartOf(spec) : std::string_view();
    if (!recurseDirs) {
      if (!SameFolder(FolderPartOf(name), specDir)) continue;
    } else if (specDir.empty()) {
      // A file spec without folder matches the file-name part in any folder.
      working = FileNamePartOf(working);
    }
    if (MatchSpec(working, false, spec, facts.needsMatcher)) return true;
    // Retry with "." appended to whichever has none, so "*.*" also takes "Makefile"; the
    // file spec keeps its dot in the list. With nothing appended the answer stays the same.
    bool changed = false;
    if (!HasDot(working)) changed = workingDot = true;
    if (!facts.hasDot) {
      spec.push_back('.');
      changed = true;
    }
    if (changed && MatchSpec(working, workingDot, spec, facts.needsMatcher)) return true;
  }
  return false;
}

bool MatchNameToMask(const std::string& name, const std::string& mask) {
  return TInternalMask(mask).Matches(name);
}

}  // namespace velmaret
