#include "archive/decoders/inflate.h"

#include <algorithm>
#include <memory>

#include "archive/decoders/decompress_stream.h"
#include "archive/decoders/deflate64.h"
#include "archive/error_codes.h"

namespace velmaret {

namespace {

// Compressed input is read a whole input buffer at a time, and output goes in chunks of 256 KiB.
// Both keep zlib's own work per call small: each call copies up to 32 KiB of its output into the
// inflater's window, and with output chunks as small as that window most matches also reach back
// before the chunk and are copied through the window, which cost about a sixth of the speed.
constexpr int64_t kInputPiece = TDecompressStream::kInputBufferSize;
constexpr int64_t kChunk = kInflateChunk;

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

  TDecompressStream stream(archive, windowBits);
  stream.SetInputLimit(compressedSize);
  int64_t inSize = std::min(compressedSize, kInputPiece);
  int64_t want = std::min(uncompressedSize, kChunk);
  int64_t left = uncompressedSize;
  // Small entries, the many in a JAR, get a buffer of their own size.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[std::max<int64_t>(want, 1)]);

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
        // Stream end, or a failure (damaged data, input used up). Whatever this chunk decoded
        // before the failure is written, so a damaged entry keeps every byte that could be
        // decoded; the rest of the entry is charged at once. (A multi-volume archive would go on
        // in its next volume here, but no further volume can be opened.)
        const int64_t part = std::min(stream.LastChunkProduced(), left);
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
    inSize = std::clamp<int64_t>(compressedSize - stream.BytesRead(), 0, kInputPiece);
    want = std::min(left, kChunk);
  }
}

}  // namespace velmaret
