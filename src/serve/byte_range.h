#pragma once

#include <cstdint>
#include <string>

namespace velmaret {

// What a request's Range header asks of a file of a given size.
struct TByteRange {
  enum TKind {
    brWhole,          // no range, or one that is not a single byte range: the whole file
    brPart,           // bytes first to last, both included
    brUnsatisfiable,  // a single byte range that lies outside the file
  } kind = brWhole;
  int64_t first = 0;
  int64_t last = 0;
};

// Reads "bytes=FIRST-LAST", "bytes=FIRST-" and "bytes=-SUFFIX". A LAST past the end is cut to the
// file. Several ranges, other units and what does not read as a range give the whole file, as
// a server may answer any Range that way.
TByteRange ParseByteRange(const std::string& header, int64_t size);

}  // namespace velmaret
