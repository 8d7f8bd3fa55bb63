#pragma once

#include <cstddef>

#include "platform/buffered_writer.h"

namespace velmaret {

// The manifest's line rules, fed with its bytes as they come; each line is copied to the writer
// with its bytes unchanged and ended by CR LF:
// - a line ends at LF; every CR is left out (one before the LF as part of the line end, a lone
//   one dropped, so a text with CR-only line ends is one line);
// - the end of the manifest ends the last line; no empty line follows a final line end;
// - a Ctrl-Z as the first byte of a line ends the text; inside a line it ends the line's text and
//   the rest of that line, up to and including its LF, is skipped.
// Nothing is held but the state between two bytes, so lines of any length cost no memory.
class TManifestLines {
 public:
  explicit TManifestLines(TBufferedWriter& out) : out_(out) {}
  void Feed(const char* data, size_t size);
  // The manifest has ended.
  void Finish();

 private:
  TBufferedWriter& out_;
  bool atLineStart_ = true;
  bool inLine_ = false;    // a line has begun and not ended
  bool skipping_ = false;  // after a Ctrl-Z inside a line, up to its LF
  bool ended_ = false;     // a Ctrl-Z at a line's start ended the text
};

}  // namespace velmaret
