#include "descriptor/jar_url.h"

#include <cstring>
#include <vector>

#include "descriptor/text_bytes.h"
#include "platform/file_system.h"

namespace velmaret {

namespace {

void AppendEscaped(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The path's segments from the root, "." and ".." resolved by name (links are not followed, as
// the URL is read by name too).
std::vector<std::string> AbsoluteSegments(const std::string& path) {
  const std::string full = ExpandFileName(path);
  std::vector<std::string> segments;
  size_t at = 0;
  while (at <= full.size()) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    std::string part = full.substr(at, slash - at);
    if (part == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!part.empty() && part != ".") {
      segments.push_back(part);
    }
    at = slash + 1;
  }
  return segments;
}

}  // namespace

std::string RelativeUrlSegment(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (IsControlByte(c))
      AppendEscaped(out, c);
    else
      out += ch;
  }
  return out;
}

std::string EncodedUrlSegment(const std::string& name) {
  std::string out;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // strchr finds a NUL too, at the end of the list: it is escaped like any other byte.
    if (IsAsciiLetter(ch) || (c >= '0' && c <= '9') ||
        (c != 0 && std::strchr("-._~!$&'()*+,;=:@", ch)))
      out += ch;
    else
      AppendEscaped(out, c);
  }
  return out;
}

bool HasUrlScheme(const std::string& url) {
  size_t i = 0;
  while (i < url.size() && IsAsciiLetter(url[i])) ++i;
  return i >= 2 && url.compare(i, 3, "://") == 0;
}

bool IsHttpUrl(const std::string& text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  for (const char* scheme : {"http://", "https://"}) {
    size_t n = std::strlen(scheme);
    if (text.size() > n && text.compare(0, n, scheme) == 0 && text[n] != '/') return true;
  }
  return false;
}

std::string UrlBelowBase(const std::string& base, const std::string& jarFileName) {
  std::string url = base;
  if (url.empty() || url.back() != '/') url += '/';
  return url + EncodedUrlSegment(jarFileName);
}

std::string RelativeJarUrl(const std::string& descriptorPath, const std::string& jarPath) {
  std::vector<std::string> from = AbsoluteSegments(descriptorPath);
  std::vector<std::string> to = AbsoluteSegments(jarPath);
  if (!from.empty()) from.pop_back();  // the descriptor's own name
  size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string url;
  for (size_t i = common; i < from.size(); ++i) url += "../";
  for (size_t i = common; i < to.size(); ++i) {
    if (i > common) url += '/';
    url += RelativeUrlSegment(to[i]);
  }
  return url;
}

}  // namespace velmaret
