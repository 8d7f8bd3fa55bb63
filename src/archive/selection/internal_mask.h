#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace velmaret {

// One element of a compiled mask: a literal character or "?", possibly preceded by "*".
struct MaskItem {
  bool star;          // one or more "*" stood directly before this element
  uint8_t kind;       // kLiteral or kAny
  uint8_t character;  // the literal, ASCII letters upper-cased; 0 for the end of the name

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

  explicit TInternalMask(std::string_view mask);
  TInternalMask(const TInternalMask&) = delete;
  TInternalMask& operator=(const TInternalMask&) = delete;

  bool Matches(std::string_view name) const { return Matches(name, false); }
  // Matches name with one "." appended when withDot is set (without building that text).
  bool Matches(std::string_view name, bool withDot) const;

  std::span<const MaskItem> Items() const { return {items_, count_}; }
  bool EndsWithDot() const { return endsWithDot_; }

 private:
  bool MatchFrom(std::string_view name, bool withDot) const;

  // Masks are compiled once per match, so short ones stay off the heap.
  static constexpr size_t kInlineItems = 64;
  MaskItem inline_[kInlineItems];
  std::unique_ptr<MaskItem[]> heap_;
  MaskItem* items_ = inline_;
  size_t count_ = 0;  // 0 for an empty mask, else the last item is the end of the name
  bool endsWithDot_ = false;
};

}  // namespace velmaret
