#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/component_types.h"
#include "archive/selection/internal_mask.h"
#include "archive/selection/mask_list.h"

namespace velmaret {

// Whether the stored name (folder separators "/") takes part in the run: tested against each
// file spec of fileSpec in order, after the exclusion masks. May append "." to entries of
// fileSpec (the retry rule). onExclude receives the name as tested when an exclusion applies.
bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude);

// IsEntrySelected for the many names of one directory: what it learns of each file spec and
// exclusion mask (whether it needs the matcher, its compiled form, its folder part, its ".") is
// kept while the lists keep their versions, so most names cost a few comparisons. It answers,
// and changes fileSpec, exactly as IsEntrySelected.
class TEntrySelection {
 public:
  bool Selected(std::string_view name, TMaskList& fileSpec, bool recurseDirs,
                const TMaskList& excludeSpec,
                const std::function<void(const std::string&)>& onExclude);
  // Whether the lists can rule names out by their last byte alone (see RulesOutNamesEndingIn):
  // only literal file specs with a "." and without folder, matched in every folder and with no
  // exclusion masks, rule names out so.
  bool CanRuleOutByLastByte(const TMaskList& fileSpec, bool recurseDirs,
                            const TMaskList& excludeSpec);
  // True when Selected would answer false, without a change to fileSpec, for every name that
  // ends with last (the name "" aside, which nothing selects): the names of a directory can then
  // be passed over by their last byte alone.
  bool RulesOutNamesEndingIn(char last, const TMaskList& fileSpec, bool recurseDirs,
                             const TMaskList& excludeSpec);
  // True when Selected would answer false, without a change to fileSpec, for the name whose
  // stored bytes are raw, judged by its file-name part alone. Every file spec must be literal
  // (no wildcard) with a "." somewhere, and nothing excluded; the name must be ASCII without
  // "\\" or NUL, which the walk takes as it stands. Then a name is selected only when its
  // file-name part equals a file spec's, ASCII case and one "." at the end aside, so a
  // directory's names of other file-name parts are passed over without being taken.
  bool CanRuleOutByFilePart(const TMaskList& fileSpec, const TMaskList& excludeSpec) {
    Follow(fileSpec, excludeSpec);
    return byFilePart_;
  }
  bool RulesOutByFilePart(std::string_view raw, const TMaskList& fileSpec,
                          const TMaskList& excludeSpec);

 private:
  struct TMask {
    std::string text;
    bool hasDot = false;
    size_t folderLength = 0;                 // of the folder part, when the text has a separator
    std::unique_ptr<TInternalMask> matcher;  // for wildcards; null: compared as literals
    bool matchesAll = false;                 // stars alone: the matcher takes any name
    void Prepare(const std::string& mask);
    // A literal file spec with a "." and without folder: one that MaySelect can rule out.
    bool LiteralWithDot() const { return hasDot && folderLength == 0 && !matcher; }
    // For such a file spec, tested on file-name parts: false when it cannot select the name,
    // whose last character rules out every way it could.
    bool MaySelect(std::string_view name) const;
    // The part of MaySelect that looks at the name's last character only.
    bool MaySelectLast(char last) const;
  };
  static bool Matches(std::string_view name, bool withDot, const TMask& mask);
  // The name as a file spec's pass tests it, with "." appended when dot is set.
  struct TWorkingName {
    std::string_view text;
    bool dot = false;
  };
  // The steps of Selected for one file spec: whether an exclusion mask takes the working name
  // (onExclude then hears of it), whether file spec i selects the name, and its retry with "."
  // appended.
  bool Excluded(const TWorkingName& working,
                const std::function<void(const std::string&)>& onExclude) const;
  bool SpecSelects(std::string_view name, size_t i, TMaskList& fileSpec, bool recurseDirs,
                   TWorkingName& working);
  bool RetryWithDot(size_t i, TMaskList& fileSpec, TWorkingName& working);
  // Prepares the lists again when either has changed since they were last prepared.
  void Follow(const TMaskList& fileSpec, const TMaskList& excludeSpec) {
    if (fileSpec.Version() != specsVersion_ || excludeSpec.Version() != excludesVersion_)
      Prepare(fileSpec, excludeSpec);
  }
  void Prepare(const TMaskList& fileSpec, const TMaskList& excludeSpec);

  std::vector<TMask> specs_;
  std::vector<TMask> excludes_;
  // The versions of the lists as prepared (none at first).
  static constexpr uint64_t kNotPrepared = UINT64_MAX;
  uint64_t specsVersion_ = kNotPrepared;
  uint64_t excludesVersion_ = kNotPrepared;
  // Whether the prepared lists rule names out by their last character (see
  // RulesOutNamesEndingIn), and which ASCII characters then do.
  bool byLast_ = false;
  std::array<bool, 128> ruledOutLast_{};
  // Whether the prepared lists rule names out by their file-name part (see RulesOutByFilePart),
  // and the file specs' file-name parts, without one "." at the end.
  bool byFilePart_ = false;
  std::vector<std::string> fileParts_;
};

// Matches one name against one wildcard mask ("*" and "?", ASCII letters without case).
bool MatchNameToMask(const std::string& name, const std::string& mask);

}  // namespace velmaret
