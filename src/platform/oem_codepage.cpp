/*
 * Converts text in a DOS code page to UTF-8 through iconv, choosing the page from the locale
 * variables in the environment. OemToUtf8 returns plain ASCII untouched and otherwise hands the
 * text to a converter kept for that page.
 */
#include "platform/oem_codepage.h"

#include <iconv.h>

#include <cstdlib>
#include <cstring>

namespace velmaret {

const char* OemCodePage() {
  const char* locale = nullptr;
  // The first variable that is set and not empty decides alone: LC_ALL=C gives CP437 even when
  // LANG is ru_RU.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  bool russian =
      locale && std::strncmp(locale, "ru", 2) == 0 && (locale[2] == 0 || locale[2] == '_');
  return russian ? "CP866" : "CP437";
}

namespace {

// One converter per code page, opened on first use.
class Converter {
 public:
  explicit Converter(const char* from) : cd_(iconv_open("UTF-8", from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  std::string Convert(const std::string& text) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return text;
    // Returns the descriptor to its initial state, as it is reused from one text to the next.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // A UTF-8 character takes at most 4 bytes, so 4 for each input byte is enough.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* dst = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
      // On an error iconv leaves both pointers at the byte it could not convert, so that byte is
      // copied and the loop goes on after it.
      if (iconv(cd_, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
        // A byte without a mapping is kept as it is.
        if (outLeft == 0) break;
        *dst++ = *in++;
        --inLeft;
        --outLeft;
      }
    }
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string OemToUtf8(const std::string& text) {
  bool ascii = true;
  for (unsigned char c : text)
    if (c >= 0x80) ascii = false;
  if (ascii) return text;
  const char* page = OemCodePage();
  if (std::strcmp(page, "CP866") == 0) {
    // A descriptor holds conversion state and must not be used by two threads at once, so each
    // thread has its own.
    static thread_local Converter cp866("CP866");
    return cp866.Convert(text);
  }
  static thread_local Converter cp437("CP437");
  return cp437.Convert(text);
}

}  // namespace velmaret
