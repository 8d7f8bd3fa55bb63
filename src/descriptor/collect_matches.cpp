// The regular-expression search behind the name stem, on PCRE2 in byte mode.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "descriptor/create_jad.h"
#include "platform/exception.h"

namespace velmaret {

namespace {

// The engine keeps groups 0 to 14.
constexpr int kHighestGroup = 14;

std::string Pcre2Message(int code) {
  PCRE2_UCHAR text[256];
  if (pcre2_get_error_message(code, text, sizeof text) < 0) return "error " + std::to_string(code);
  return reinterpret_cast<const char*>(text);
}

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

}  // namespace

std::string CollectMatches(const std::string& pattern, const std::string& text, int group) {
  // "." matches every character; "^" and "$" stand for the start and end of the whole text only.
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                    PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &errorCode, &errorOffset, nullptr));
  if (!code) {
    throw Exception("Invalid regular expression at offset " + std::to_string(errorOffset) + ": " +
                    Pcre2Message(errorCode));
  }
  std::unique_ptr<pcre2_match_data, MatchDataFree> match(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  if (!match) throw Exception("Out of memory");

  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::string result;
  PCRE2_SIZE start = 0;
  while (start <= text.size()) {
    int rc = pcre2_match(code.get(), subject, text.size(), start, 0, match.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) throw Exception("Regular expression failed: " + Pcre2Message(rc));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
    uint32_t pairs = pcre2_get_ovector_count(match.get());
    if (group >= 0 && group <= kHighestGroup && static_cast<uint32_t>(group) < pairs &&
        group < rc) {
      PCRE2_SIZE from = ov[2 * group];
      PCRE2_SIZE to = ov[2 * group + 1];
      if (from != PCRE2_UNSET && to != PCRE2_UNSET && from < to)
        result.append(text, from, to - from);
    }
    // Go on from the end of the match; an empty match moves one character further.
    PCRE2_SIZE next = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    start = next > start ? next : start + 1;
  }
  return result;
}

}  // namespace velmaret
