/*
 * Turns a Range header and a file size into the bytes to send. A header that is not understood
 * falls back to the whole file, and only a well-formed range outside the file is unsatisfiable.
 */
#include "serve/byte_range.h"

#include <optional>

namespace velmaret {

namespace {

// A decimal number that fills text; none for empty text, other bytes or an overflow.
std::optional<int64_t> Number(const std::string& text) {
  // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

TByteRange ParseByteRange(const std::string& header, int64_t size) {
  TByteRange whole;
  const std::string value = Trimmed(header);
  static const std::string kUnit = "bytes=";
  if (value.compare(0, kUnit.size(), kUnit) != 0) return whole;
  const std::string spec = Trimmed(value.substr(kUnit.size()));
  size_t dash = spec.find('-');
  if (dash == std::string::npos || spec.find(',') != std::string::npos) return whole;
  std::optional<int64_t> first = Number(Trimmed(spec.substr(0, dash)));
  std::optional<int64_t> last = Number(Trimmed(spec.substr(dash + 1)));
  TByteRange range{TByteRange::brPart, 0, 0};
  if (!first) {
    // The last SUFFIX bytes; a file of no bytes has none to give.
    if (!last) return whole;
    if (*last == 0 || size == 0) return {TByteRange::brUnsatisfiable, 0, 0};
    // For 2000 bytes, "-500" gives 1500 to 1999; a suffix of 2000 or more starts at 0.
    range.first = *last >= size ? 0 : size - *last;
    range.last = size - 1;
    return range;
  }
  // Text after the dash that is no number differs from an open end: "5-x" gives the whole file,
  // "5-" runs to the last byte.
  if (!last && dash + 1 < spec.size()) return whole;
  if (last && *last < *first) return whole;
  if (*first >= size) return {TByteRange::brUnsatisfiable, 0, 0};
  range.first = *first;
  range.last = last && *last < size ? *last : size - 1;
  return range;
}

}  // namespace velmaret
