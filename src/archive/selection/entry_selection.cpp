#include "archive/selection/entry_selection.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "archive/selection/internal_mask.h"

namespace velmaret {

namespace {

// The selection runs once per entry of the directory, so it works on views of the name and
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

std::string_view WithoutEndDot(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return text;
}

}  // namespace

void TEntrySelection::TMask::Prepare(const std::string& mask) {
  text = mask;
  uint8_t classes = 0;
  for (char c : mask) classes |= ClassOf(c);
  hasDot = (classes & kDot) != 0;
  folderLength = (classes & kSeparator) ? FolderPartOf(mask).size() : 0;
  // Wildcards, or a zero character, which only the end of a name matches, need the matcher.
  matcher.reset((classes & kMatcher) ? new TInternalMask(mask) : nullptr);
  // "*" (or "**"...) compiles to the end of the name after a star, which any name reaches.
  matchesAll = false;
  if (matcher) {
    const auto items = matcher->Items();
    matchesAll = items.size() == 1 && items[0].star && items[0].kind == MaskItem::kLiteral &&
                 items[0].character == 0;
  }
}

bool TEntrySelection::TMask::MaySelect(std::string_view name) const {
  // Such a file spec of L characters selects the name when it equals the name, or the file-name
  // part when that has L characters, or L - 1 of them and the file spec ends with "." (the
  // file-name part then being the file spec without it). Each way the name ends as the file
  // spec does, or without its ".", unless the file-name part is empty and the file spec is "."
  // alone.
  if (name.size() + 1 < text.size()) return false;
  return MaySelectLast(name.back());
}

bool TEntrySelection::TMask::MaySelectLast(char last) const {
  const size_t length = text.size();
  last = UpperAscii(last);
  if (last == UpperAscii(text.back())) return true;
  return text.back() == '.' && (length == 1 || last == UpperAscii(text[length - 2]));
}

// MatchNameToMask of name (with "." appended when withDot) against the mask. A mask without "*"
// or "?" compiles to literals only, which match exactly the texts equal to it without regard to
// ASCII case; that case is compared directly, lengths first.
bool TEntrySelection::Matches(std::string_view name, bool withDot, const TMask& mask) {
  const std::string& text = mask.text;
  if (text.empty()) return false;
  if (mask.matcher) return mask.matcher->Matches(name, withDot);
  if (name.size() != text.size() && name.size() + 1 != text.size()) return false;
  if (text.back() == '.' && !withDot && !HasDot(name)) withDot = true;
  if (name.size() + (withDot ? 1 : 0) != text.size()) return false;
  if (withDot && text.back() != '.') return false;
  return SameText(name, std::string_view(text).substr(0, name.size()));
}

void TEntrySelection::Prepare(const TMaskList& fileSpec, const TMaskList& excludeSpec) {
  specsVersion_ = fileSpec.Version();
  excludesVersion_ = excludeSpec.Version();
  specs_.resize(fileSpec.size());
  for (size_t i = 0; i < fileSpec.size(); ++i) specs_[i].Prepare(fileSpec[i]);
  excludes_.resize(excludeSpec.size());
  for (size_t i = 0; i < excludeSpec.size(); ++i) excludes_[i].Prepare(excludeSpec[i]);
  // Selected passes over each literal file spec with a "." and without folder at once when
  // MaySelect is false (an empty one is passed over anyway); when every file spec is such a one
  // and nothing is excluded, a name's last character alone can rule it out.
  byLast_ = excludes_.empty();
  for (const TMask& spec : specs_)
    if (!spec.text.empty() && !spec.LiteralWithDot()) byLast_ = false;
  // A literal file spec with a "." is never changed, and selects a name only when the name (or
  // its file-name part) equals it, or equals it without a "." at the end: the file-name parts
  // then agree.
  byFilePart_ = excludes_.empty();
  fileParts_.clear();
  for (const TMask& spec : specs_) {
    if (spec.text.empty()) continue;
    if (spec.matcher || !spec.hasDot) byFilePart_ = false;
    fileParts_.emplace_back(WithoutEndDot(FileNamePartOf(spec.text)));
  }
  for (size_t c = 0; c < ruledOutLast_.size(); ++c) {
    ruledOutLast_[c] = byLast_;
    for (const TMask& spec : specs_)
      if (byLast_ && !spec.text.empty() && spec.MaySelectLast(static_cast<char>(c)))
        ruledOutLast_[c] = false;
  }
}

bool TEntrySelection::CanRuleOutByLastByte(const TMaskList& fileSpec, bool recurseDirs,
                                           const TMaskList& excludeSpec) {
  Follow(fileSpec, excludeSpec);
  return recurseDirs && byLast_;
}

bool TEntrySelection::RulesOutNamesEndingIn(char last, const TMaskList& fileSpec, bool recurseDirs,
                                            const TMaskList& excludeSpec) {
  const auto c = static_cast<unsigned char>(last);
  return CanRuleOutByLastByte(fileSpec, recurseDirs, excludeSpec) && c < ruledOutLast_.size() &&
         ruledOutLast_[c];
}

bool TEntrySelection::RulesOutByFilePart(std::string_view raw, const TMaskList& fileSpec,
                                         const TMaskList& excludeSpec) {
  Follow(fileSpec, excludeSpec);
  if (!byFilePart_ || raw.empty()) return false;
  size_t start = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x80 || c == '\\' || c == 0) return false;
    if (IsNameSeparator(raw[i])) start = i + 1;
  }
  const std::string_view part = WithoutEndDot(raw.substr(start));
  for (const std::string& spec : fileParts_)
    if (SameText(part, spec)) return false;
  return true;
}

bool TEntrySelection::Selected(std::string_view name, TMaskList& fileSpec, bool recurseDirs,
                               const TMaskList& excludeSpec,
                               const std::function<void(const std::string&)>& onExclude) {
  if (name.empty()) return false;
  Follow(fileSpec, excludeSpec);
  // The working name carries over from one file spec to the next: the exclusion masks see
  // it as the previous pass left it (file-name part, "." appended).
  TWorkingName working{name};
  for (size_t i = 0; i < specs_.size(); ++i) {
    const TMask& spec = specs_[i];
    if (spec.text.empty()) continue;
    // Without exclusion masks nothing of this pass is seen by the next one, so a spec that can
    // not select the name is passed over at once (one that would change gets its "." below).
    if (excludes_.empty() && recurseDirs && spec.LiteralWithDot() && !spec.MaySelect(name))
      continue;
    if (Excluded(working, onExclude)) return false;
    if (SpecSelects(name, i, fileSpec, recurseDirs, working)) return true;
  }
  return false;
}

bool TEntrySelection::Excluded(const TWorkingName& working,
                               const std::function<void(const std::string&)>& onExclude) const {
  for (const TMask& mask : excludes_) {
    if (!Matches(working.text, working.dot, mask)) continue;
    if (onExclude) onExclude(std::string(working.text) + (working.dot ? "." : ""));
    return true;
  }
  return false;
}

bool TEntrySelection::SpecSelects(std::string_view name, size_t i, TMaskList& fileSpec,
                                  bool recurseDirs, TWorkingName& working) {
  const TMask& spec = specs_[i];
  // Stars alone select every name that has a file-name part to match.
  if (spec.matchesAll && recurseDirs && !IsNameSeparator(name.back())) return true;
  if (SameText(spec.text, name)) return true;
  working = TWorkingName{name};
  const std::string_view specDir = std::string_view(spec.text).substr(0, spec.folderLength);
  if (!recurseDirs) {
    if (!SameFolder(FolderPartOf(name), specDir)) return false;
  } else if (specDir.empty()) {
    // A file spec without folder matches the file-name part in any folder.
    working.text = FileNamePartOf(working.text);
  }
  if (Matches(working.text, false, spec)) return true;
  return RetryWithDot(i, fileSpec, working);
}

bool TEntrySelection::RetryWithDot(size_t i, TMaskList& fileSpec, TWorkingName& working) {
  // Retry with "." appended to whichever has none, so "*.*" also takes "Makefile"; the file
  // spec keeps its dot in the list. With nothing appended the answer stays the same.
  TMask& spec = specs_[i];
  bool changed = false;
  if (!HasDot(working.text)) changed = working.dot = true;
  if (!spec.hasDot) {
    // The one change made here is prepared at once: the rest stays as learnt.
    fileSpec.Append(i, '.');
    spec.Prepare(fileSpec[i]);
    specsVersion_ = fileSpec.Version();
    changed = true;
  }
  return changed && Matches(working.text, working.dot, spec);
}

bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude) {
  TMaskList specs(fileSpec);
  const bool selected =
      TEntrySelection().Selected(name, specs, recurseDirs, TMaskList(excludeSpec), onExclude);
  fileSpec = specs.Masks();
  return selected;
}

bool MatchNameToMask(const std::string& name, const std::string& mask) {
  return TInternalMask(mask).Matches(name);
}

}  // namespace velmaret
