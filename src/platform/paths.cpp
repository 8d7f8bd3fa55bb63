/*
 * Splits and compares path text without touching the file system. The splitting functions build on
 * each other, so the last "/" decides all of them.
 */
#include "platform/paths.h"

#include <climits>

namespace velmaret {

std::string ExtractFilePath(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  std::string name = ExtractFileName(path);
  // The folder is cut off first, so a dot in it does not count: "a.b/c" has no extension.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  return (!path.empty() && path.back() == '/') ? path : path + '/';
}

std::string ExtractFileDir(const std::string& path) {
  std::string folder = ExtractFilePath(path);
  // "/a/b" gives "/a/" and then "/a", while "/a" gives "/", which is kept. The size test also
  // keeps pop_back from an empty string.
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool FitsPathLimits(const std::string& path) {
  // PATH_MAX counts the closing NUL, so a path of exactly that length is already too long.
  if (path.size() >= PATH_MAX) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    if (end - start > NAME_MAX) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

}  // namespace velmaret
