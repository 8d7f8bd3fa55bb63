#include "archive/selection/internal_mask.h"

namespace velmaret {

namespace {

inline uint8_t UpperAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

}  // namespace

TInternalMask::TInternalMask(std::string_view mask) {
  if (mask.empty()) return;
  if (mask.size() + 1 > kInlineItems) {
    heap_.reset(new MaskItem[mask.size() + 1]);
    items_ = heap_.get();
  }
  bool pendingStar = false;
  for (char ch : mask) {
    auto c = static_cast<uint8_t>(ch);
    if (c == '*') {
      pendingStar = true;
      continue;
    }
    if (c == '?') {
      if (pendingStar) continue;  // "*?" is "*"
      items_[count_++] = {false, MaskItem::kAny, 0};
      continue;
    }
    items_[count_++] = {pendingStar, MaskItem::kLiteral, UpperAscii(c)};
    pendingStar = false;
  }
  items_[count_++] = {pendingStar, MaskItem::kLiteral, 0};
  endsWithDot_ = mask.back() == '.';
}

bool TInternalMask::Matches(std::string_view name, bool withDot) const {
  if (count_ == 0) return false;
  if (endsWithDot_ && !withDot && name.find('.') == std::string_view::npos) withDot = true;
  return MatchFrom(name, withDot);
}

// Backtracking over (position in the name, element number). Only starred literals push resume
// points, and the points on the stack belong to strictly increasing elements.
//
// A star whose scan finds no further occurrence of its literal ends the match: moving an earlier
// star to a later start only narrows what the later elements can reach, so a point below the top
// can never lead to a match once the stars above it are used up. Stopping there gives the same
// answer as popping every point, without the exponential search on names like "aaaa...a" against
// "*a*a*a*b". For the same reason, when more than kMaxResumePoints would be pending the oldest is
// dropped: it could never be used. The limit bounds memory, never the result.
bool TInternalMask::MatchFrom(std::string_view name, bool withDot) const {
  struct Resume {
    size_t position;
    size_t item;
  };
  Resume stack[kMaxResumePoints];
  int bottom = 0;  // ring buffer: index of the oldest point
  int count = 0;

  // The name's characters, with the appended "." when asked for.
  const auto* text = reinterpret_cast<const uint8_t*>(name.data());
  const size_t length = name.size() + (withDot ? 1 : 0);
  auto at = [&](size_t i) -> uint8_t { return i < name.size() ? text[i] : '.'; };
  const size_t itemCount = count_;
  size_t p = 0;
  size_t k = 0;
  for (;;) {
    bool failed = false;
    bool lastStarResumable = false;
    while (k < itemCount) {
      const MaskItem& item = items_[k];
      if (item.star) {
        // Only literals carry a star (a "?" after "*" is dropped when compiling).
        lastStarResumable = false;
        if (item.character == 0) {
          p = length;
        } else {
          while (p < length && UpperAscii(at(p)) != item.character) ++p;
          if (p < length) {
            lastStarResumable = true;
            if (count == kMaxResumePoints) {
              bottom = (bottom + 1) % kMaxResumePoints;
              --count;
            }
            stack[(bottom + count) % kMaxResumePoints] = {p + 1, k};
            ++count;
          }
        }
      }
      bool ok;
      if (item.kind == MaskItem::kAny)
        ok = p < length;
      else if (item.character == 0)
        ok = p == length;
      else
        ok = p < length && UpperAscii(at(p)) == item.character;
      if (!ok) {
        failed = true;
        break;
      }
      ++p;
      ++k;
    }
    if (!failed) return true;
    if (!lastStarResumable || count == 0) return false;
    --count;
    const Resume& r = stack[(bottom + count) % kMaxResumePoints];
    p = r.position;
    k = r.item;
  }
}

}  // namespace velmaret
