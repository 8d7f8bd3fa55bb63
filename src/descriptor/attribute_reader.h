#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "descriptor/jad_finding.h"

namespace velmaret {

// The two texts of a MIDlet suite that hold "name: value" attributes. They differ in their line
// ends and in continuation lines:
// - a descriptor's lines end at LF or CR LF; a CR elsewhere is part of the line; a line that
//   begins with a space is an error, since a descriptor has no continuation lines;
// - a manifest's lines end at LF, CR LF or a CR alone; a line that begins with one space
//   continues the one before it (without that space), and a group of lines after an empty line
//   whose first line begins with "Name:" is a per-entry section, which is not read.
enum class TAttributeFormat { afDescriptor, afManifest };

// text without the spaces and tabs around it, as attribute values and their fields are read.
std::string_view TrimmedValue(std::string_view text);

// Whether a name may stand as an attribute's: not empty, valid UTF-8, and without control
// characters, spaces, tabs or separators.
bool IsValidAttributeName(std::string_view name);

struct TAttribute {
  std::string name;
  std::string value;  // without the spaces and tabs around it
  int64_t line = 0;   // where it begins, counted from 1
};

// Reads the attributes of a text given in pieces, as a file or a decoded entry delivers it, and
// reports every line that breaks the syntax ("syntax", 906): a line that is not "name: value",
// a name with a control character, separator, space or tab, a control character in a value, a
// byte order mark, bytes that are not UTF-8, an attribute given twice in a manifest, and (as
// warnings) an attribute given twice in a descriptor, which keeps its place with the last value
// and that value's line, and a last line without line end. Empty lines are allowed.
//
// Memory is bounded: a line longer than kMaxTextBytes, or attributes of more than kMaxTextBytes
// in all, end the reading with a "limit" error; what was read before stays.
class TAttributeReader {
 public:
  static constexpr size_t kMaxTextBytes = 1 << 20;

  TAttributeReader(TAttributeFormat format, std::string file, TFindingList& findings);

  void Feed(const char* data, size_t size);
  // The end of the text.
  void Finish();
  // True once the reader takes no more input (the text is UTF-16, or over the bound).
  bool Stopped() const { return stopped_; }

  const std::vector<TAttribute>& Attributes() const { return attributes_; }
  // The attribute of that name (case-sensitive), or null.
  const TAttribute* Find(std::string_view name) const;

 private:
  void EndPhysicalLine();
  void TakeDescriptorLine(std::string_view line, int64_t number);
  void TakeManifestLine(std::string_view line, int64_t number);
  // Ends the manifest's logical line being joined, if any.
  void FlushLogical();
  void TakeAttributeLine(std::string_view line, int64_t number);
  void Stop(int64_t line, const std::string& message);

  TAttributeFormat format_;
  std::string file_;
  TFindingList& findings_;

  std::string line_;  // the physical line being read
  bool lineTooLong_ = false;
  bool crPending_ = false;  // a manifest's CR ended the last line; an LF right after belongs to it
  int64_t lineNumber_ = 0;  // of the last line ended

  // The manifest's logical line (a line and its continuations) and where it began.
  std::string logical_;
  int64_t logicalLine_ = 0;
  bool haveLogical_ = false;
  enum class TGroup { Main, AfterEmptyLine, EntrySection } group_ = TGroup::Main;

  // Looked up by string_view without making a string.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::vector<TAttribute> attributes_;
  std::unordered_map<std::string, size_t, TNameHash, std::equal_to<>> byName_;
  size_t keptBytes_ = 0;
  bool stopped_ = false;
};

}  // namespace velmaret
