#pragma once

#include <cstddef>
#include <vector>

#include "descriptor/text_files.h"

namespace velmaret {

// Reads a manifest line by line and copies each line, ended by CR LF, with the bytes of the line
// unchanged:
// - a line ends at LF; every CR is left out (one before the LF as part of the line end, a lone
//   one dropped, so a text with CR-only line ends is one line);
// - the end of the file ends the last line; no empty line follows a final line end;
// - a Ctrl-Z as the first byte of a line ends the text; inside a line it ends the line's text and
//   the rest of that line, up to and including its LF, is skipped.
// Lines of any length are copied through a fixed buffer.
class TManifestReader {
 public:
  explicit TManifestReader(const TFileHandle& file, size_t bufferSize = 64 * 1024);
  // Copies the next line to out; false (and nothing written) when the text has ended.
  bool CopyLine(TTextWriter& out);

 private:
  // True when a byte is available; reads the next block when the buffer is used up.
  bool Fill();
  void SkipPastLineFeed();

  const TFileHandle& file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
};

}  // namespace velmaret
