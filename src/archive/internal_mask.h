#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmaret {

// One element of a compiled mask: a literal character or "?", possibly preceded by "*".
struct MaskItem {
  bool star = false;      // one or more "*" stood directly before this element
  uint8_t kind = 0;       // kLiteral or kAny
  uint8_t character = 0;  // the literal, ASCII letters upper-cased; 0 for the end of the name

  static constexpr uint8_t kLiteral = 0;
  static constexpr uint8_t kAny = 1;
};

// A wildcard mask compiled for one match: "*" spans any run of characters (folder separators
// included), "?" one character; "[" and "]" are literals; ASCII letters match without case.
// A "?" directly after a "*" adds nothing, so "*?" behaves as "*". A mask ending with "." also
// matches a name without any "." (as if the name ended with ".").
class TInternalMask {
 public:
  // Pending resume points kept by the backtracking.
  static constexpr int kMaxResumePoints = 30;

  explicit TInternalMask(const std::string& mask);

  bool Matches(const std::string& name) const;

  const std::vector<MaskItem>& Items() const { return items_; }
  bool EndsWithDot() const { return endsWithDot_; }

 private:
  bool MatchFrom(const std::string& name) const;

  std::vector<MaskItem> items_;  // empty for an empty mask, else ends with the end-of-name item
  bool endsWithDot_ = false;
};

}  // namespace velmaret
