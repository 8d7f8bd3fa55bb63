/*
 * Converts between file paths and URL paths, segment by segment on the way out and byte by byte on
 * the way in.
 */
#include "serve/url_path.h"

#include "descriptor/jar_url.h"
#include "descriptor/text_bytes.h"

namespace velmaret {

std::string EncodePath(const std::string& relativePath) {
  std::string out;
  size_t start = 0;
  while (true) {
    size_t slash = relativePath.find('/', start);
    out += EncodedUrlSegment(relativePath.substr(start, slash - start));
    if (slash == std::string::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

std::optional<std::string> DecodePath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '%') {
      // Both digits must lie inside the text, so "%4" at the end fails. "%2F" gives 2 * 16 + 15 =
      // 47, a plain "/" in the result.
      int high = i + 2 < path.size() ? HexDigitValue(path[i + 1]) : -1;
      int low = high >= 0 ? HexDigitValue(path[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out += c;
  }
  return out;
}

}  // namespace velmaret
