#include "archive/decoders/inflate.h"

#include <algorithm>
#include <memory>

#include "archive/decoders/decompress_stream.h"
#include "archive/decoders/deflate64.h"
#include "archive/error_codes.h"

namespace velmaret {

namespace {

constexpr int64_t kChunk = 32768;

}  // namespace

void InflateEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                  int windowBits, bool deflate64Mode) {
  if (deflate64Mode) {
    Inflate64Entry(host, archive, out, entry);
    return;
  }
  TDecodeCounters& counters = host.Counters();
  const auto compressedSize = static_cast<int64_t>(entry.CompressedSize);
  const auto uncompressedSize = static_cast<int64_t>(entry.UncompressedSize);

  // Deciphering is not part of this build, so the stream is never given an encryption kind.
  TDecompressStream stream(archive, 0, windowBits);
  stream.SetInputLimit(compressedSize);
  int64_t inSize = std::min(compressedSize, kChunk);
  int64_t want = std::min(uncompressedSize, kChunk);
  int64_t left = uncompressedSize;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kChunk]);

  // left counts the bytes not yet decoded: a chunk cut short by the end of the stream is followed
  // by one more that finds the end, and the rest of the entry is charged exactly once.
  while (left > 0 && !host.Cancel()) {
    host.ProcessMessages();
    int64_t got = 0;
    try {
      got = stream.ReadChunk(buffer.get(), inSize, want);
      if (got > 0) {
        // Counted before the write: a chunk whose write fails has still been processed.
        counters.RunRemaining -= got;
        counters.UncompressedLeft -= got;
        if (host.WriteBlock(out, buffer.get(), false, kCrc32, got, true) == 0)
          host.RaiseDecodeError(kErrorWritingFile);
      } else {
        // A multi-volume archive would go on in its next volume after writing what this chunk
        // decoded; no further volume can be opened here, so the entry ends all the same.
        int64_t part = 0;
        if (got == Z_BUF_ERROR && IsMultiVolume(host.ArcType()) &&
            static_cast<int64_t>(stream.TotalOut()) < uncompressedSize)
          part = std::min(stream.LastChunkProduced(), left);
        // Stream end with nothing produced, or a failure: the rest of the entry is charged at once.
        counters.RunRemaining -= left;
        counters.UncompressedLeft -= left;
        counters.CompressedLeft = 0;
        if (part > 0 && host.WriteBlock(out, buffer.get(), false, kCrc32, part, true) == 0)
          host.RaiseDecodeError(kErrorWritingFile);
      }
      host.ReportProgress(counters.TotalUncompressed, uncompressedSize,
                          uncompressedSize - counters.UncompressedLeft);
    } catch (const EWriteError&) {
      throw;
    } catch (...) {
      // A failed write has been reported through the error event; decoding goes on, and the
      // entry's CRC check tells the outcome.
    }
    if (got <= 0) break;
    left -= got;
    inSize = std::clamp<int64_t>(compressedSize - stream.BytesRead(), 0, kChunk);
    want = std::min(left, kChunk);
  }
}

}  // namespace velmaret
