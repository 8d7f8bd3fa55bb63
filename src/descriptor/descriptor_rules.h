#pragma once

#include <cstddef>

#include "descriptor/manifest_lines.h"
#include "platform/buffered_writer.h"

namespace velmaret {

// What a descriptor keeps of the manifest's lines (as the line rules give them), each written
// with its bytes unchanged and ended by CR LF:
// - a line that begins with one space continues the line before it: the line end between them
//   and that one space are dropped. A first line, and a line after an empty line, stand as
//   they are;
// - a per-entry section, a group of lines after an empty line whose first line begins with
//   "Name:", is left out together with the empty line that ends it;
// - the manifest's own MIDlet-Jar-Size and MIDlet-Jar-URL lines are left out (names compared
//   case-sensitively, after the joining): the descriptor's first two lines stand for them.
// Everything else, empty lines included, is kept as it is. Of a line only its first bytes are
// held, until they show whether it is kept, so lines of any length cost no memory.
class TDescriptorRules : public TLineSink {
 public:
  explicit TDescriptorRules(TBufferedWriter& out) : out_(out) {}
  void LineBytes(const char* data, size_t size) override;
  void LineEnd() override;
  void TextEnd() override;

 private:
  enum class TFate { Undecided, Keep, Drop };

  void StartJoinedLine();
  void AppendToJoinedLine(const char* data, size_t size);
  void EndJoinedLine();
  // Decides the joined line's fate from its head; complete when the line has no more bytes.
  void Decide(bool complete);

  static constexpr size_t kHeadSize = 16;  // "MIDlet-Jar-Size:", the longest name looked for

  TBufferedWriter& out_;
  bool atLineStart_ = true;  // the next bytes begin a line of the manifest
  bool open_ = false;        // a joined line has begun and not been ended
  bool empty_ = true;        // the open joined line has no bytes so far
  bool afterEmpty_ = false;  // the last joined line ended was empty
  bool inSection_ = false;   // within a per-entry section
  TFate fate_ = TFate::Undecided;
  char head_[kHeadSize] = {};
  size_t headSize_ = 0;
};

}  // namespace velmaret
