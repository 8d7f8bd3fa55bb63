/*
 * Turns text that arrives in arbitrary pieces into a list of named attributes, reporting syntax
 * findings on the way. Feed cuts the bytes into physical lines in line_, EndPhysicalLine hands
 * each to the descriptor or the manifest path, and both lead to TakeAttributeLine, which checks
 * and stores one attribute. The manifest path first joins continuations in logical_, so an
 * attribute is taken only when a later line or Finish flushes it; Finish must therefore follow the
 * last Feed. Once stopped_ is set nothing more is stored.
 */
#include "descriptor/attribute_reader.h"

#include <cstdio>
#include <cstring>

#include "descriptor/text_bytes.h"
#include "descriptor/utf8_check.h"

namespace velmaret {

namespace {

constexpr char kSyntax[] = "syntax";

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t'; }

// Whether a character may stand in an attribute name: no control character, space, tab or
// separator. Checked for every byte of every name, so it is a table.
struct TNameCharacters {
  bool allowed[256];
  constexpr TNameCharacters() : allowed() {
    // Bytes from 0x80 up are allowed, since they belong to multi-byte UTF-8 characters; whether
    // they form valid UTF-8 is checked apart from this table.
    for (int c = 0; c < 256; ++c) allowed[c] = c > 0x20 && c != 0x7F;
    for (const char* s = "()<>@,;:'\"/[]?={}"; *s; ++s)
      allowed[static_cast<unsigned char>(*s)] = false;
  }
};
constexpr TNameCharacters kNameCharacters;

bool NameCharacterAllowed(unsigned char c) { return kNameCharacters.allowed[c]; }

// What is wrong with a character of an attribute name, or empty when it may stand there.
std::string NameCharacterFault(unsigned char c) {
  if (c == ' ') return "a space";
  if (c == '\t') return "a tab";
  if (IsControlByte(c)) {
    char text[32];
    std::snprintf(text, sizeof text, "the control character 0x%02X", c);
    return text;
  }
  // The list must match the one in TNameCharacters: a separator refused there but absent here
  // would leave the message without its reason. strchr also matches its string's terminating zero,
  // so a zero byte has to be caught by the control test above.
  if (std::strchr("()<>@,;:'\"/[]?={}", c))
    return std::string("the separator '") + static_cast<char>(c) + "'";
  return "";
}

}  // namespace

bool IsValidAttributeName(std::string_view name) {
  if (name.empty() || InvalidUtf8At(name) != std::string_view::npos) return false;
  for (char c : name)
    if (!NameCharacterAllowed(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string_view TrimmedValue(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

TAttributeReader::TAttributeReader(TAttributeFormat format, std::string file,
                                   TFindingList& findings)
    : format_(format), file_(std::move(file)), findings_(findings) {}

// The pointer refers into attributes_, which may move when it grows, so it holds only until the
// next Feed or Finish.
const TAttribute* TAttributeReader::Find(std::string_view name) const {
  auto at = byName_.find(name);
  return at == byName_.end() ? nullptr : &attributes_[at->second];
}

void TAttributeReader::Feed(const char* data, size_t size) {
  const bool manifest = format_ == TAttributeFormat::afManifest;
  const char* end = data + size;
  while (data < end && !stopped_) {
    // The flag outlives the call, so a CR at the end of one piece and an LF at the start of the
    // next still make one line end. The loop condition is tested again because that LF may be the
    // last byte.
    if (crPending_) {
      crPending_ = false;
      if (*data == '\n') {
        ++data;
        continue;
      }
    }
    // The run up to the next line end.
    const char* stop = static_cast<const char*>(std::memchr(data, '\n', end - data));
    if (manifest) {
      // The search stops at the LF already found, so whichever line end comes first wins.
      const char* cr =
          static_cast<const char*>(std::memchr(data, '\r', (stop ? stop : end) - data));
      if (cr) stop = cr;
    }
    const char* runEnd = stop ? stop : end;
    // line_ never grows past kMaxTextBytes, so this cannot wrap below zero.
    size_t room = kMaxTextBytes - line_.size();
    size_t run = static_cast<size_t>(runEnd - data);
    if (run > room) {
      // Only a per-entry section's line may be skipped whole; any other ends the reading at
      // once, so that a text without line ends (a device file, say) is not read forever.
      if (!(manifest && group_ == TGroup::EntrySection)) {
        Stop(lineNumber_ + 1, "the line is longer than " + std::to_string(kMaxTextBytes) +
                                  " bytes; the rest of the file is not checked");
        return;
      }
      lineTooLong_ = true;
      run = room;
    }
    line_.append(data, run);
    // Moves past the whole run, not just the bytes appended, so the cut part of an overlong
    // section line is skipped.
    data = runEnd;
    // Without a line end in this piece, line_ keeps the partial line for the next Feed or for
    // Finish.
    if (!stop) break;
    ++data;
    if (*stop == '\r') crPending_ = true;
    // A descriptor's CR LF: the CR belongs to the line end.
    if (!manifest && !line_.empty() && line_.back() == '\r' && !lineTooLong_) line_.pop_back();
    EndPhysicalLine();
  }
}

void TAttributeReader::Finish() {
  // Nothing is left in line_ when the text ended with a line end, but a manifest's last attribute
  // may still wait in logical_.
  if (stopped_ || (line_.empty() && !lineTooLong_)) {
    FlushLogical();
    return;
  }
  // Noted now because EndPhysicalLine clears line_.
  const bool empty = line_.empty();
  EndPhysicalLine();
  FlushLogical();
  if (!stopped_ && !empty)
    findings_.Warning(file_, lineNumber_, kSyntax,
                      "the last line has no line end; some readers leave such a line out");
}

void TAttributeReader::EndPhysicalLine() {
  const int64_t number = ++lineNumber_;
  // The line is taken where it stands (nothing below adds to line_) and cleared after, so that
  // its buffer serves the next line.
  struct TClearAfter {
    std::string& line;
    ~TClearAfter() { line.clear(); }
  } clearAfter{line_};
  // Only a per-entry section's line gets here whole or not at all: it is not read anyway.
  lineTooLong_ = false;
  std::string_view text = line_;
  if (number == 1) {
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
      findings_.Error(file_, 1, kSyntax, kInvalidDescriptor,
                      "the text is UTF-16 (it begins with a byte order mark); attributes are "
                      "UTF-8 text, and the file is not checked further");
      stopped_ = true;
      return;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
      findings_.Error(file_, 1, kSyntax, kInvalidDescriptor,
                      "the text begins with a byte order mark, which becomes part of the first "
                      "attribute's name");
      // The finding is made, but the first attribute is still stored under its name without the
      // mark, so Find can reach it.
      text.remove_prefix(3);
    }
  }
  if (format_ == TAttributeFormat::afManifest)
    TakeManifestLine(text, number);
  else
    TakeDescriptorLine(text, number);
}

void TAttributeReader::TakeDescriptorLine(std::string_view line, int64_t number) {
  if (line.empty()) return;
  if (line.front() == ' ') {
    findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                    "the line begins with a space, as a continuation line; a descriptor has "
                    "no continuation lines, so each attribute must be on one line");
    return;
  }
  TakeAttributeLine(line, number);
}

void TAttributeReader::TakeManifestLine(std::string_view line, int64_t number) {
  if (line.empty()) {
    FlushLogical();
    group_ = TGroup::AfterEmptyLine;
    return;
  }
  // This stands after the empty-line test, so an empty line is the only way out of a section, and
  // before all others, so a section's lines are neither joined nor checked.
  if (group_ == TGroup::EntrySection) return;
  // After an empty line or at the start there is nothing to continue, so " x: y" is kept as a line
  // of its own and later refused because its name holds a space.
  if (line.front() == ' ' && haveLogical_) {
    if (logical_.size() + line.size() > kMaxTextBytes) {
      Stop(number, "the attribute that began on line " + std::to_string(logicalLine_) +
                       " is longer than " + std::to_string(kMaxTextBytes) +
                       " bytes; the rest of the file is not checked");
      return;
    }
    logical_.append(line.substr(1));
    return;
  }
  FlushLogical();
  // "Name:" opens a section only right after an empty line; elsewhere it is an ordinary attribute.
  // A group that begins otherwise is read like the main one.
  if (group_ == TGroup::AfterEmptyLine && line.substr(0, 5) == "Name:") {
    group_ = TGroup::EntrySection;
    return;
  }
  group_ = TGroup::Main;
  logical_.assign(line);
  logicalLine_ = number;
  haveLogical_ = true;
}

void TAttributeReader::FlushLogical() {
  if (!haveLogical_) return;
  haveLogical_ = false;
  TakeAttributeLine(logical_, logicalLine_);
  logical_.clear();
}

void TAttributeReader::TakeAttributeLine(std::string_view line, int64_t number) {
  // A flush in TakeManifestLine can stop the reader just before the next line is put into
  // logical_. Finish flushes that line too, and this test discards it.
  if (stopped_) return;
  size_t invalid = InvalidUtf8At(line);
  if (invalid != std::string_view::npos)
    findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                    "the line is not valid UTF-8 (byte " + std::to_string(invalid + 1) + ")");

  // The first colon divides the line: "a:b:c" gives the name "a" and the value "b:c".
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) {
    findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                    "the line is not 'name: value': it has no colon");
    return;
  }
  std::string_view name = line.substr(0, colon);
  if (name.empty()) {
    findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                    "the line has no attribute name before its colon");
    return;
  }
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!NameCharacterAllowed(u)) {
      findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                      "the attribute name " + QuoteValue(std::string(name)) + " holds " +
                          NameCharacterFault(u));
      return;
    }
  }
  std::string_view value = TrimmedValue(line.substr(colon + 1));
  // Unlike a bad name, a control character in a value does not drop the attribute: the first one
  // is reported and the value is kept.
  for (char c : value) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                      "the value of " + std::string(name) +
                          " holds a CR without LF; a descriptor's lines end at LF or CR LF");
      break;
    }
    if (IsControlByte(u) && c != '\t') {
      findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                      "the value of " + std::string(name) + " holds " + NameCharacterFault(u));
      break;
    }
  }

  auto seen = byName_.find(name);
  if (seen != byName_.end()) {
    TAttribute& first = attributes_[seen->second];
    const std::string again =
        std::string(name) + " appears again (first on line " + std::to_string(first.line) + ")";
    if (format_ == TAttributeFormat::afManifest) {
      findings_.Error(file_, number, kSyntax, kInvalidDescriptor,
                      again + "; an attribute may appear only once");
      return;
    }
    // Installers read a descriptor's attributes in turn, so the last value is the one in force.
    findings_.Warning(file_, number, kSyntax,
                      again +
                          "; JSR 118 allows an attribute only once, and installers take "
                          "this last value");
    // The replaced value is not subtracted, so repeating one attribute with long values also
    // reaches the limit.
    keptBytes_ += value.size();
    if (keptBytes_ > kMaxTextBytes) {
      Stop(number, "the attributes take more than " + std::to_string(kMaxTextBytes) +
                       " bytes; the rest of the file is not checked");
      return;
    }
    first.value = std::string(value);
    first.line = number;
    return;
  }
  keptBytes_ += name.size() + value.size();
  if (keptBytes_ > kMaxTextBytes) {
    Stop(number, "the attributes take more than " + std::to_string(kMaxTextBytes) +
                     " bytes; the rest of the file is not checked");
    return;
  }
  // The size before push_back is the index that the new entry gets, so the two steps must stay in
  // this order.
  byName_.emplace(name, attributes_.size());
  attributes_.push_back({std::string(name), std::string(value), number});
}

// Clears logical_, into which the caller's line, name and value may point, so callers return at
// once without using them again.
void TAttributeReader::Stop(int64_t line, const std::string& message) {
  findings_.Error(file_, line, "limit", 0, message);
  stopped_ = true;
  haveLogical_ = false;
  logical_.clear();
}

}  // namespace velmaret
