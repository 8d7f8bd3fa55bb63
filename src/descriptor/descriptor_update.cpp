#include "descriptor/descriptor_update.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "descriptor/attribute_reader.h"
#include "descriptor/jar_url.h"
#include "descriptor/text_bytes.h"
#include "descriptor/utf8_check.h"
#include "signing/jar_signature.h"

namespace velmaret {

namespace {

constexpr std::string_view kJarSize = "MIDlet-Jar-Size";
constexpr std::string_view kJarUrl = "MIDlet-Jar-URL";
constexpr std::string_view kSignature = "MIDlet-Jar-RSA-SHA1";

bool IsSignatureAttribute(std::string_view name) {
  if (name == kSignature) return true;
  constexpr std::string_view kCertificate = "MIDlet-Certificate-";
  if (!name.starts_with(kCertificate)) return false;
  // <n>-<m>, both decimal numbers.
  std::string_view rest = name.substr(kCertificate.size());
  size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return false;
  for (size_t i = 0; i < rest.size(); ++i)
    if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
  return true;
}

// One line of a descriptor: "name: value", or a line without a name (empty, or a manifest line
// that the plain descriptor copied as it stands).
struct TLine {
  std::string name;  // empty for a line without one
  std::string text;  // the whole line without its line end
};

// The lines of a text, ended by LF with an optional CR before it.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    at = next;
  }
  return lines;
}

// The name of a "name: value" line, or empty.
std::string NameOf(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  std::string_view name = line.substr(0, colon);
  for (char c : name)
    if (c == ' ' || c == '\t' || IsControlByte(static_cast<unsigned char>(c))) return "";
  return std::string(name);
}

std::string ValueOf(std::string_view line) {
  return std::string(TrimmedValue(line.substr(line.find(':') + 1)));
}

// Why an existing file is not a descriptor; empty when it is one. A line that the new
// descriptor holds too (a manifest's line without a name, copied as it stands) is no reason:
// it is what an earlier run wrote.
std::string NotDescriptorReason(std::string_view text, const std::vector<TLine>& lines) {
  if (text.find('\0') != std::string_view::npos) return "binary data";
  if (InvalidUtf8At(text) != std::string_view::npos) return "not UTF-8 text";
  int64_t number = 0;
  for (const std::string& line : SplitLines(text)) {
    ++number;
    if (TrimmedValue(line).empty()) continue;
    if (NameOf(line).empty() &&
        std::none_of(lines.begin(), lines.end(), [&](const TLine& l) { return l.text == line; }))
      return "line " + std::to_string(number) + " is not \"name: value\"";
  }
  return "";
}

// The line named name, or null.
TLine* FindLine(std::vector<TLine>& lines, std::string_view name) {
  for (TLine& line : lines)
    if (line.name == name) return &line;
  return nullptr;
}

// Adds to lines the old descriptor's attributes whose names they do not hold, in the old
// order, once each, and keeps an old absolute MIDlet-Jar-URL unless edits give a URL base. The
// signature attributes come along only while the signature verifies over the JAR; true when the
// old descriptor had them and they were left out.
bool CarryOldAttributes(std::string_view oldText, const std::string& jarPath,
                        const TDescriptorEdits& edits, std::vector<TLine>& lines) {
  std::set<std::string> held;
  for (const TLine& line : lines)
    if (!line.name.empty()) held.insert(line.name);
  std::vector<TLine> carried;
  std::set<std::string> seen;
  std::string signature, certificate;
  bool anySignatureLine = false;
  for (const std::string& text : SplitLines(oldText)) {
    std::string name = NameOf(text);
    if (name.empty() || !seen.insert(name).second) continue;
    std::string value = ValueOf(text);
    if (name == kJarUrl) {
      // The user's server is where an absolute URL points.
      if (TLine* url = FindLine(lines, kJarUrl);
          url && edits.urlBase.empty() && HasUrlScheme(value))
        url->text = name + ": " + value;
      continue;
    }
    if (name == kJarSize || held.count(name)) continue;
    if (name == kSignature) signature = value;
    if (name == "MIDlet-Certificate-1-1") certificate = value;
    anySignatureLine |= IsSignatureAttribute(name);
    carried.push_back({name, name + ": " + value});
  }
  // A signature holds only for the bytes it was made of: a JAR changed since would be refused.
  const bool keepSignature =
      !signature.empty() && JarSignatureVerifies(jarPath, signature, certificate);
  for (TLine& line : carried)
    if (keepSignature || !IsSignatureAttribute(line.name)) lines.push_back(std::move(line));
  return anySignatureLine && !keepSignature;
}

// --set replaces a value where its name stands or adds the attribute at the end; --unset takes
// it out.
void ApplyEdits(const TDescriptorEdits& edits, std::vector<TLine>& lines) {
  for (const auto& [name, value] : edits.set) {
    std::string text = name + ": " + value;
    if (TLine* line = FindLine(lines, name))
      line->text = std::move(text);
    else
      lines.push_back({name, std::move(text)});
  }
  for (const std::string& name : edits.unset)
    std::erase_if(lines, [&](const TLine& line) { return line.name == name; });
}

}  // namespace

std::string EditsFault(const TDescriptorEdits& edits) {
  auto nameFault = [](const std::string& option, const std::string& name) -> std::string {
    if (!IsValidAttributeName(name)) return option + ": '" + name + "' is not an attribute name";
    if (name == kJarSize || name == kJarUrl)
      return option + ": " + name + " is made from the JAR and cannot be changed";
    return "";
  };
  for (const auto& [name, value] : edits.set) {
    if (std::string fault = nameFault("--set", name); !fault.empty()) return fault;
    for (char c : value)
      if (IsControlByte(static_cast<unsigned char>(c)))
        return "--set " + name + ": the value holds a control character";
  }
  for (const std::string& name : edits.unset)
    if (std::string fault = nameFault("--unset", name); !fault.empty()) return fault;
  if (!edits.urlBase.empty() && !IsHttpUrl(edits.urlBase))
    return "--url-base: '" + edits.urlBase + "' is not an absolute http or https URL";
  return "";
}

TDescriptorUpdate UpdateDescriptor(const std::string& plain, const std::optional<std::string>& old,
                                   const std::string& jarPath, const TDescriptorEdits& edits) {
  TDescriptorUpdate result;
  std::vector<TLine> lines;
  for (std::string& text : SplitLines(plain)) lines.push_back({NameOf(text), std::move(text)});

  if (old && !edits.fresh) {
    std::string_view oldText = *old;
    if (oldText.starts_with("\xEF\xBB\xBF")) oldText.remove_prefix(3);
    result.fault = NotDescriptorReason(oldText, lines);
    if (!result.fault.empty()) {
      result.refused = true;
      return result;
    }
    result.signatureDropped = CarryOldAttributes(oldText, jarPath, edits, lines);
  }
  ApplyEdits(edits, lines);

  for (const TLine& line : lines) {
    result.bytes += line.text;
    result.bytes += "\r\n";
  }
  return result;
}

}  // namespace velmaret
