// UTF-8 validity through PCRE2's own check of a subject in UTF mode.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "descriptor/utf8_check.h"

#include <pcre2.h>

#include <memory>

namespace velmaret {

namespace {

struct TEmptyPattern {
  TEmptyPattern() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(""), 0, PCRE2_UTF, &error, &offset, nullptr);
  }
  ~TEmptyPattern() { pcre2_code_free(code); }
  pcre2_code* code;
};

}  // namespace

size_t InvalidUtf8At(std::string_view text) {
  // Plain ASCII needs no engine.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == text.size()) return std::string_view::npos;

  static const TEmptyPattern pattern;
  std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
      pcre2_match_data_create(1, nullptr), pcre2_match_data_free);
  if (!pattern.code || !data) return std::string_view::npos;
  int rc = pcre2_match(pattern.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                       data.get(), nullptr);
  // An empty pattern matches any valid subject at once; a UTF error gives the invalid byte.
  if (rc >= PCRE2_ERROR_UTF8_ERR21 && rc <= PCRE2_ERROR_UTF8_ERR1)
    return pcre2_get_startchar(data.get());
  return std::string_view::npos;
}

}  // namespace velmaret
