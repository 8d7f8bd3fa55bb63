/*
 * Finds the JAR a descriptor belongs to, and opens, reads and measures a suite's files.
 * JarOfDescriptor uses the URL test and the percent decoding to turn the URL attribute into a
 * path, which need not exist. Reading and measuring both open through OpenSuiteFile and report
 * failures through RaiseUnreadable, so a bad path gives the same message from either.
 */
#include "descriptor/suite_files.h"

#include <cerrno>
#include <vector>

#include "descriptor/create_jad.h"
#include "descriptor/in_out_error.h"
#include "descriptor/text_bytes.h"
#include "platform/exception.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

[[noreturn]] void RaiseUnreadable(int error, const std::string& path) {
  std::string reason;
  if (DirectoryExists(path))
    reason = "is a folder, not a .jad or JAR";
  else if (error == EINVAL)
    reason = "is not a regular file";
  else
    reason = InOutErrorOf(error, path).message;
  // Only the text is adapted to folders and irregular files; the code remains the one that belongs
  // to the error number.
  throw EInOutError(InOutErrorOf(error, path).code, path + ": " + reason);
}

bool HasControlCharacter(const std::string& text) {
  for (char c : text)
    if (IsControlByte(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a "%4" at the end is copied as it stands. "%41"
    // gives 4 * 16 + 1 = 65, "A". Decoded text is not decoded again: "%2541" becomes "%41".
    int high = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexDigitValue(text[i + 2]) : -1;
    if (text[i] == '%' && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool IsDescriptorName(const std::string& path) {
  return AsciiLower(ExtractFileExt(path)) == ".jad";
}

// A leading slash, or a scheme of letters, digits, "+", "-" and "." up to a colon. "a/b:c" is
// relative, as the slash ends the scan before the colon; "C:/x.jar" counts as absolute.
bool IsAbsoluteUrl(const std::string& url) {
  if (url.empty()) return false;
  if (url[0] == '/' || url[0] == '\\') return true;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(url[0])) return false;
  for (size_t i = 1; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') return true;
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

bool IsWindowsPath(const std::string& url) {
  return url.size() >= 2 && url[1] == ':' &&
         ((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'));
}

bool UrlHoldsControlCharacter(const std::string& url) {
  // Decoded first, so that a "%00" is found as well as a raw control character.
  return HasControlCharacter(PercentDecoded(url));
}

std::string JarOfDescriptor(const std::string& descriptorPath, const TAttribute* url) {
  const std::string folder = ExtractFilePath(descriptorPath);
  const std::string sameStem = folder + NameStem(descriptorPath) + ".jar";
  if (!url || url->value.empty()) return sameStem;
  if (IsAbsoluteUrl(url->value)) {
    // Without a JAR of the same stem, the one that goes to that address may lie beside the
    // descriptor under the URL's own file name.
    if (FileExists(sameStem)) return sameStem;
    // "/dir/a%20b.jar?v=2" is cut to "a%20b.jar", which is tried as it stands and then as "a
    // b.jar". A URL ending in "/" leaves an empty name, which is skipped.
    std::string name = url->value.substr(0, url->value.find_first_of("?#"));
    size_t cut = name.find_last_of("/\\:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    for (const std::string& candidate : {name, PercentDecoded(name)})
      if (!candidate.empty() && !HasControlCharacter(candidate) && FileExists(folder + candidate))
        return folder + candidate;
    return sameStem;
  }
  std::string jar = folder + url->value;
  // The literal name wins, since a file name may itself hold a "%"; when neither exists, the
  // undecoded path is returned.
  if (!FileExists(jar) && url->value.find('%') != std::string::npos) {
    // A decoded name with a control character is no file's: a NUL would cut it short.
    std::string decoded = folder + PercentDecoded(url->value);
    if (!HasControlCharacter(decoded) && FileExists(decoded)) return decoded;
  }
  return jar;
}

// Compares device and inode, so two hard links to one file are the same; a missing file equals
// nothing, not even itself.
bool SameFile(const std::string& a, const std::string& b) {
  TFileStatus sa, sb;
  return GetFileStatus(a, sa) && GetFileStatus(b, sb) && sa.exists && sb.exists &&
         sa.device == sb.device && sa.inode == sb.inode;
}

// The caller owns the returned descriptor and must close it.
int OpenSuiteFile(const std::string& path) {
  int fd = FileOpen(path, fmOpenRead | fmShareDenyNone);
  if (fd < 0) RaiseUnreadable(errno, path);
  return fd;
}

void ReadSuiteFile(const std::string& path, TAttributeReader& reader) {
  TFileHandle file(OpenSuiteFile(path));
  std::vector<char> buffer(64 * 1024);
  int64_t offset = 0;
  while (!reader.Stopped()) {
    errno = 0;  // FileRead tells a failed read from the end only by errno
    int64_t n = FileRead(file.Fd(), buffer.data(), static_cast<int64_t>(buffer.size()), offset);
    if (n <= 0 && errno != 0) RaiseUnreadable(errno, path);
    // Zero bytes with errno still 0 is the end of the file.
    if (n == 0) break;
    offset += n;
    reader.Feed(buffer.data(), static_cast<size_t>(n));
  }
  // Also reached when the reader stopped early, but not after a failed read, which raises.
  reader.Finish();
}

int64_t SuiteFileSize(const std::string& path) {
  TFileHandle file(OpenSuiteFile(path));
  int64_t size = FileSize(file.Fd());
  if (size < 0) RaiseUnreadable(errno, path);
  return size;
}

}  // namespace velmaret
