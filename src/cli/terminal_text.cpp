#include "cli/terminal_text.h"

#include <cstdint>
#include <cstring>

namespace velmaret::cli {

namespace {

// The length of the valid UTF-8 sequence at text[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0.
size_t Utf8Length(std::string_view text, size_t i, uint32_t& codePoint) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  size_t length;
  uint32_t min;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, min = 0x80, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, min = 0x800, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, codePoint = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
  }
  if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return length;
}

void AppendEscape(std::string& out, uint8_t b) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

// Whether every byte is printable ASCII (0x20 to 0x7E), eight bytes at a time.
bool IsPlainAscii(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  uint64_t bad = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const uint64_t del = word ^ (kOnes * 0x7F);
    // A high bit, a byte below 0x20, or a DEL.
    bad |= word | ((word - kOnes * 0x20) & ~word) | ((del - kOnes) & ~del);
  }
  bool plain = (bad & kHighs) == 0;
  for (; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    plain &= b >= 0x20 && b < 0x7F;
  }
  return plain;
}

}  // namespace

std::string TerminalSafe(std::string_view text) {
  std::string out;
  AppendTerminalSafe(out, text);
  return out;
}

void AppendTerminalSafe(std::string& out, std::string_view text) {
  // Printable ASCII, by far the common case, stays as it is.
  if (IsPlainAscii(text)) {
    out.append(text);
    return;
  }
  out.reserve(out.size() + text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t codePoint = 0;
    size_t length = Utf8Length(text, i, codePoint);
    bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
    if (length == 0) {
      AppendEscape(out, static_cast<uint8_t>(text[i]));
      ++i;
    } else if (control) {
      for (size_t k = 0; k < length; ++k) AppendEscape(out, static_cast<uint8_t>(text[i + k]));
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
}

}  // namespace velmaret::cli
