#include "archive/decoders/inflate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "archive/decoders/crc32.h"
#include "archive/decoders/decompress_stream.h"
#include "archive/decoders/deflate64.h"
#include "archive/decoders/isal_inflater.h"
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
// ISA-L's tables for a block cost more to build than zlib's, which small entries do not earn
// back: below about 8 KiB of output zlib alone is as fast or faster.
constexpr int64_t kFastFrom = 8192;

// ISA-L decodes the entries; the test build can leave every entry to zlib alone
// (VELMARET_INFLATE=zlib), so that both roads can be compared.
bool FastInflateOn() {
#ifdef VELMARET_INFLATE_SWITCH
  const char* choice = std::getenv("VELMARET_INFLATE");
  return !(choice && std::strcmp(choice, "zlib") == 0);
#else
  return true;
#endif
}

// What both decoders do with a decoded chunk: write it, and move the counters and report
// progress in the steps a decode in chunks of kStep bytes takes.
class TChunkOutput {
 public:
  TChunkOutput(TDecodeHost& host, TStream32*& out, int64_t uncompressedSize)
      : host_(host), counters_(host.Counters()), out_(out), size_(uncompressedSize) {}

  // Between steps the cancel flag is looked at and pending window messages run, as between
  // chunks; false when a cancel ended the steps.
  bool NextStep() {
    if (host_.Cancel()) return false;
    host_.ProcessMessages();
    return true;
  }

  // One step for each kStep bytes of a chunk (the last one the rest), with the same figures and
  // in the same order, whatever size the chunks are decoded and written in. Steps whose bytes
  // were not written (a failed write) move the counters without a report, as such a chunk would.
  bool Steps(int64_t bytes, int64_t written) {
    for (int64_t done = 0; done < bytes;) {
      if (done > 0 && !NextStep()) return false;
      const int64_t n = std::min(kStep, bytes - done);
      counters_.RunRemaining -= n;
      counters_.UncompressedLeft -= n;
      if (done < written)
        host_.ReportProgress(counters_.TotalUncompressed, size_,
                             size_ - counters_.UncompressedLeft);
      done += n;
    }
    return true;
  }

  // The end of decoding: the rest of the entry is charged at once and reported. After whole
  // steps this is the step that found the end, so what comes between steps comes first.
  void Charge(int64_t whole, int64_t rest) {
    if (whole > 0 && !NextStep()) return;
    counters_.RunRemaining -= rest;
    counters_.UncompressedLeft -= rest;
    counters_.CompressedLeft = 0;
    host_.ReportProgress(counters_.TotalUncompressed, size_, size_ - counters_.UncompressedLeft);
  }

  // Writes the produced bytes of a chunk; the bytes written. full tells that the disk filled up:
  // nothing more would fit, and decoding ends at this first full-disk write, reported once.
  int64_t Write(const uint8_t* output, int64_t produced, bool& full) {
    full = false;
    if (produced <= 0) return 0;
    int64_t written = 0;
    // A write that raises (a full disk) tells what it wrote by how far the output moved.
    const int64_t before = out_ ? out_->Position() : -1;
    try {
      written = host_.WriteBlock(out_, output, false, kCrc32, produced, true);
      if (written == 0) host_.RaiseDecodeError(kErrorWritingFile);
    } catch (const EWriteError&) {
      throw;
    } catch (const E_RAISE& e) {
      full = e.Code == kDiskFull;
      const int64_t after = full && before >= 0 ? out_->Position() : -1;
      if (full) written = after >= before ? std::min(after - before, produced) : 0;
    } catch (...) {
      // A failed write has been reported through the error event; the entry's end check
      // tells the outcome.
    }
    return written;
  }

  // After a full-disk write of a chunk: the steps that were written, then the rest charged.
  void EndFull(int64_t written, int64_t left) {
    const int64_t whole = written / kStep * kStep;
    if (Steps(whole, whole)) Charge(whole, left - whole);
  }

 private:
  TDecodeHost& host_;
  TDecodeCounters& counters_;
  TStream32*& out_;
  const int64_t size_;
};

// What the fast road left to zlib: the bytes it wrote (whole chunks, written and reported as
// zlib's chunks would have been) and the CRC register over them.
struct TFastRest {
  bool done = false;
  int64_t decoded = 0;
  uint32_t crc = 0;
};

// Decodes the entry with ISA-L in the chunks that zlib's loop takes, writing and reporting each
// exactly as that loop does. A chunk is written only when ISA-L filled it, and the last one only
// when the stream ended with it and the whole entry has the expected CRC: anything else (invalid
// data, input or output ending early, output beyond the declared size, another CRC) leaves the
// entry to zlib from the chunk that was not written on.
TFastRest FastInflate(TChunkOutput& chunks, TDecodeHost& host, TStream32& archive,
                      const TEntryInfo& entry, uint32_t expectedCrc, TInflater& inflater) {
  const auto compressedSize = static_cast<int64_t>(entry.CompressedSize);
  const auto uncompressedSize = static_cast<int64_t>(entry.UncompressedSize);
  TIsalInflater& isal = inflater.Fast();
  isal.Start(archive, inflater.Input(), kInputPiece, compressedSize);
  int64_t left = uncompressedSize;
  int64_t want = std::min(left, kChunk);
  // One byte of room beyond the last chunk shows output beyond the declared size.
  uint8_t* const output = inflater.Output(want + 1);
  TFastRest rest;
  rest.crc = host.Counters().RunningCrc32;
  bool crcInStep = true;  // RunningCrc32 covers every byte decoded (no write failed)
  while (left > 0 && !host.Cancel()) {
    host.ProcessMessages();
    const bool last = want == left;
    const int64_t got = isal.Produce(output, last ? want + 1 : want);
    bool clean = !isal.Failed() && got == want;
    uint32_t crc = rest.crc;
    if (clean && last) {
      crc = UpdateCrc32Register(rest.crc, output, static_cast<size_t>(got));
      clean = isal.Finished() && (crc ^ 0xFFFFFFFFu) == expectedCrc;
    }
    if (!clean) return rest;
    bool full;
    const int64_t written = chunks.Write(output, got, full);
    if (full) {
      chunks.EndFull(written, left);
      break;
    }
    if (crcInStep && written == got) {
      crc = host.Counters().RunningCrc32;
    } else if (!last) {
      crcInStep = false;
      crc = UpdateCrc32Register(rest.crc, output, static_cast<size_t>(got));
    }
    rest.crc = crc;
    rest.decoded += got;
    if (!chunks.Steps(got, written)) break;
    left -= got;
    want = std::min(left, kChunk);
  }
  isal.GiveBack();
  rest.done = true;
  return rest;
}

}  // namespace

void InflateEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                  int windowBits, bool deflate64Mode, TInflater* inflater,
                  std::optional<uint32_t> expectedCrc) {
  if (deflate64Mode) {
    Inflate64Entry(host, archive, out, entry);
    return;
  }
  TDecodeCounters& counters = host.Counters();
  const auto compressedSize = static_cast<int64_t>(entry.CompressedSize);
  const auto uncompressedSize = static_cast<int64_t>(entry.UncompressedSize);

  std::unique_ptr<TInflater> own;
  if (!inflater) inflater = (own = std::make_unique<TInflater>()).get();
  TChunkOutput chunks(host, out, uncompressedSize);

  // The fast road first, for an entry large enough and whose CRC is known to tell a clean end;
  // zlib takes over from the start of the data where it did not end cleanly.
  const uint32_t startCrc = counters.RunningCrc32;
  TFastRest fast;
  if (expectedCrc && windowBits == -15 && uncompressedSize >= kFastFrom && FastInflateOn()) {
    const int64_t start = archive.Position();
    fast = FastInflate(chunks, host, archive, entry, *expectedCrc, *inflater);
    if (fast.done) return;
    archive.Seek(start, soFromBeginning);
  }

  // Enciphered entries never reach the decoders (see TZipCommon): the encryption kind is 0.
  TDecompressStream stream(archive, 0, windowBits, inflater);
  stream.SetInputLimit(compressedSize);
  int64_t inSize = std::min(compressedSize, kInputPiece);
  int64_t want = std::min(uncompressedSize, kChunk);
  int64_t left = uncompressedSize;
  // The output buffer is the inflater's, as large as the largest chunk of its entries so far:
  // small entries, the many in a JAR, need no larger one.
  uint8_t* const output = inflater->Output(want);

  // The chunks that the fast road wrote are decoded again, not written or reported again. zlib
  // refuses some data that ISA-L takes (a Huffman code that leaves codes unused); when such data
  // lies in those chunks, the entry ends there with the rest charged, as damaged.
  if (fast.decoded > 0) {
    uint32_t crc = startCrc;
    int64_t redone = 0;
    while (redone < fast.decoded) {
      const int64_t got = stream.ReadChunk(output, inSize, want);
      if (got == Z_MEM_ERROR) throw std::bad_alloc();
      if (got != want) break;
      crc = UpdateCrc32Register(crc, output, static_cast<size_t>(got));
      redone += got;
      left -= got;
      inSize = std::clamp<int64_t>(compressedSize - stream.BytesRead(), 0, kInputPiece);
      want = std::min(left, kChunk);
    }
    if (redone != fast.decoded || crc != fast.crc) {
      counters.Damaged = true;
      chunks.Charge(0, uncompressedSize - fast.decoded);
      return;
    }
  }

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
    bool full = false;
    const int64_t written = chunks.Write(output, produced, full);
    if (full) {
      chunks.EndFull(written, left);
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
      if (chunks.Steps(whole, written)) chunks.Charge(whole, left - whole);
      break;
    }
    if (!chunks.Steps(got, written)) break;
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
