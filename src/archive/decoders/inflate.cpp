#include "archive/decoders/inflate.h"

#include <algorithm>
#include <memory>
#include <new>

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
constexpr int64_t kStep = 32768;

}  // namespace

void InflateEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                  int windowBits, bool deflate64Mode, TInflater* inflater) {
  if (deflate64Mode) {
    Inflate64Entry(host, archive, out, entry);
    return;
  }
  TDecodeCounters& counters = host.Counters();
  const auto compressedSize = static_cast<int64_t>(entry.CompressedSize);
  const auto uncompressedSize = static_cast<int64_t>(entry.UncompressedSize);

  std::unique_ptr<TInflater> own;
  if (!inflater) inflater = (own = std::make_unique<TInflater>()).get();
  // Enciphered entries never reach the decoders (see TZipCommon): the encryption kind is 0.
  TDecompressStream stream(archive, 0, windowBits, inflater);
  stream.SetInputLimit(compressedSize);
  int64_t inSize = std::min(compressedSize, kInputPiece);
  int64_t want = std::min(uncompressedSize, kChunk);
  int64_t left = uncompressedSize;
  // The output buffer is the inflater's, as large as the largest chunk of its entries so far:
  // small entries, the many in a JAR, need no larger one.
  uint8_t* const output = inflater->Output(want);

  // Progress is reported, and RunRemaining and UncompressedLeft moved, in the steps a decode in
  // chunks of kStep bytes takes: one step for each kStep bytes of a chunk (the last one the
  // rest), with the same figures and in the same order, whatever size the chunks are decoded and
  // written in. Steps whose bytes were not written (a failed write) move the counters without a
  // report, as such a chunk would. Between steps the cancel flag is looked at and pending window
  // messages run, as between chunks; false when a cancel ended the steps.
  auto nextStep = [&] {
    if (host.Cancel()) return false;
    host.ProcessMessages();
    return true;
  };
  auto steps = [&](int64_t bytes, int64_t written) {
    for (int64_t done = 0; done < bytes;) {
      if (done > 0 && !nextStep()) return false;
      const int64_t n = std::min(kStep, bytes - done);
      counters.RunRemaining -= n;
      counters.UncompressedLeft -= n;
      if (done < written)
        host.ReportProgress(counters.TotalUncompressed, uncompressedSize,
                            uncompressedSize - counters.UncompressedLeft);
      done += n;
    }
    return true;
  };
  // The end of decoding: the rest of the entry is charged at once and reported. After whole
  // steps this is the step that found the end, so what comes between steps comes first.
  auto charge = [&](int64_t whole, int64_t rest) {
    if (whole > 0 && !nextStep()) return;
    counters.RunRemaining -= rest;
    counters.UncompressedLeft -= rest;
    counters.CompressedLeft = 0;
    host.ReportProgress(counters.TotalUncompressed, uncompressedSize,
                        uncompressedSize - counters.UncompressedLeft);
  };

  // left counts the bytes not yet decoded: a chunk cut short by the end of the stream is followed
  // by one more that finds the end, and the rest of the entry is charged exactly once.
  while (left > 0 && !host.Cancel()) {
    host.ProcessMessages();
    const int64_t got = stream.ReadChunk(output, inSize, want);
    // An inflater without memory has found nothing wrong with the data: the run ends instead.
    if (got == Z_MEM_ERROR) throw std::bad_alloc();
    // Stream end, or a failure (damaged data, input used up): whatever this chunk decoded before
    // the failure is written, so a damaged entry keeps every byte that could be decoded. (A
    // multi-volume archive would go on in its next volume here, but no further volume can be
    // opened.)
    const int64_t produced = got > 0 ? got : std::min(stream.LastChunkProduced(), left);
    int64_t written = 0;
    bool full = false;
    if (produced > 0) {
      // A write that raises (a full disk) tells what it wrote by how far the output moved.
      const int64_t before = out ? out->Position() : -1;
      try {
        written = host.WriteBlock(out, output, false, kCrc32, produced, true);
        if (written == 0) host.RaiseDecodeError(kErrorWritingFile);
      } catch (const EWriteError&) {
        throw;
      } catch (const E_RAISE& e) {
        full = e.Code == kDiskFull;
        const int64_t after = full && before >= 0 ? out->Position() : -1;
        if (full) written = after >= before ? std::min(after - before, produced) : 0;
      } catch (...) {
        // A failed write has been reported through the error event; the entry's end check
        // tells the outcome.
      }
    }
    if (full) {
      // Nothing more would fit: decoding ends at the first full-disk write, which has been
      // reported once, and the steps that were written are followed by the rest of the entry.
      const int64_t whole = written / kStep * kStep;
      if (steps(whole, whole)) charge(whole, left - whole);
      break;
    }
    if (got <= 0) {
      int64_t whole = produced / kStep * kStep;
      if (got < 0) {
        counters.Damaged = true;
        // Damage reported by the call that filled a step: in steps of kStep that step's decode
        // is the one that fails, and the charge below is its only report.
        if (whole > 0 && whole == produced && stream.LastCallProduced() > 0) whole -= kStep;
      }
      if (steps(whole, written)) charge(whole, left - whole);
      break;
    }
    if (!steps(got, written)) break;
    left -= got;
    inSize = std::clamp<int64_t>(compressedSize - stream.BytesRead(), 0, kInputPiece);
    want = std::min(left, kChunk);
  }
  // Every declared byte was decoded: the stream must also end there without an error, or damage
  // right after them would go unseen. (An empty entry reads nothing at all.)
  if (left == 0 && uncompressedSize > 0 && !stream.EndReached() && !host.Cancel()) {
    uint8_t probe;
    if (stream.ReadChunk(&probe, inSize, 1) < 0) counters.Damaged = true;
  }
}

}  // namespace velmaret
