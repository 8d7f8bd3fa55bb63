#pragma once

#include <cstddef>

namespace velmaret {

// What the line rules hand on: each line's bytes, in one or more pieces (none for an empty
// line), then its end; after the last line, the end of the text.
class TLineSink {
 public:
  virtual ~TLineSink() = default;
  virtual void LineBytes(const char* data, size_t size) = 0;
  virtual void LineEnd() = 0;
  virtual void TextEnd() = 0;
};

// The manifest's line rules, fed with its bytes as they come; each line's bytes go on unchanged:
// - a line ends at LF; every CR is left out (one before the LF as part of the line end, a lone
//   one dropped, so a text with CR-only line ends is one line);
// - the end of the manifest ends the last line; no empty line follows a final line end;
// - a Ctrl-Z as the first byte of a line ends the text; inside a line it ends the line's text and
//   the rest of that line, up to and including its LF, is skipped.
// Nothing is held but the state between two bytes, so lines of any length cost no memory.
class TManifestLines {
 public:
  explicit TManifestLines(TLineSink& sink) : sink_(sink) {}
  void Feed(const char* data, size_t size);
  // The manifest has ended; later calls do nothing.
  void Finish();

 private:
  TLineSink& sink_;
  bool atLineStart_ = true;
  bool inLine_ = false;    // a line has begun and not ended
  bool skipping_ = false;  // after a Ctrl-Z inside a line, up to its LF
  bool ended_ = false;     // the text has ended (a Ctrl-Z at a line's start, or Finish)
  bool finished_ = false;
};

}  // namespace velmaret
