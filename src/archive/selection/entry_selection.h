#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/component_types.h"
#include "archive/selection/internal_mask.h"

namespace velmaret {

// Whether the stored name (folder separators "/") takes part in the run: tested against each
// file spec of fileSpec in order, after the exclusion masks. May append "." to entries of
// fileSpec (the retry rule). onExclude receives the name as tested when an exclusion applies.
bool IsEntrySelected(const std::string& name, TStrings& fileSpec, bool recurseDirs,
                     const TStrings& excludeSpec,
                     const std::function<void(const std::string&)>& onExclude);

// IsEntrySelected for the many names of one directory: what it learns of each file spec and
// exclusion mask (whether it needs the matcher, its compiled form, its folder part, its ".") is
// kept while the lists stay as they are, so most names cost a few comparisons. It answers, and
// changes fileSpec, exactly as IsEntrySelected, as long as the caller says when other code may
// have changed the lists since the last name.
class TEntrySelection {
 public:
  bool Selected(std::string_view name, TStrings& fileSpec, bool recurseDirs,
                const TStrings& excludeSpec,
                const std::function<void(const std::string&)>& onExclude);
  // True when Selected would answer false, without a change to fileSpec, for every name that
  // ends with last: the names of a directory can then be passed over by their last byte alone.
  // Only literal file specs with a "." and without folder, matched in every folder and with no
  // exclusion masks, rule names out so (the name "" aside, which nothing selects).
  bool RulesOutLast(char last, const TStrings& fileSpec, bool recurseDirs,
                    const TStrings& excludeSpec);
  // Whether the lists rule any name out by its last character (see RulesOutLast).
  bool RulesOutByLast(const TStrings& fileSpec, bool recurseDirs, const TStrings& excludeSpec);
  // The lists are compared with what was learnt at the next name (after an event handler ran,
  // say, which may have set them). Hearing of an exclusion does this by itself.
  void ListsMayHaveChanged() { recheck_ = true; }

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
  bool Current(const TStrings& fileSpec, const TStrings& excludeSpec) const;
  void Prepare(const TStrings& fileSpec, const TStrings& excludeSpec);

  std::vector<TMask> specs_;
  std::vector<TMask> excludes_;
  bool recheck_ = true;
  // Whether the prepared lists rule names out by their last character (see RulesOutLast), and
  // which ASCII characters then do.
  bool byLast_ = false;
  std::array<bool, 128> ruledOutLast_{};
};

// Matches one name against one wildcard mask ("*" and "?", ASCII letters without case).
bool MatchNameToMask(const std::string& name, const std::string& mask);

}  // namespace velmaret
