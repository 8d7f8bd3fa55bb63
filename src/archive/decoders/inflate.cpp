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

// The fast road, for an entry large enough and whose CRC is known to tell a clean end. Where it
// did not end cleanly the archive is put back at the start of the data, for zlib.
TFastRest TryFastRoad(TChunkOutput& chunks, TDecodeHost& host, TStream32& archive,
                      const TEntryInfo& entry, int windowBits,
                      std::optional<uint32_t> expectedCrc, TInflater& inflater) {
  if (!expectedCrc || windowBits != -15 ||
      static_cast<int64_t>(entry.UncompressedSize) < kFastFrom || !FastInflateOn())
    return {};
  const int64_t start = archive.Position();
  TFastRest fast = FastInflate(chunks, host, archive, entry, *expectedCrc, inflater);
  if (!fast.done) archive.Seek(start, soFromBeginning);
  return fast;
}

// zlib's road through one entry: chunk by chunk from the start of its data, each chunk written
// and reported by chunks, then a look past the declared bytes for damage right after them.
class TZlibInflate {
 public:
  // Enciphered entries never reach the decoders (see TZipCommon): the encryption kind is 0.
  TZlibInflate(TDecodeHost& host, TStream32& archive, TChunkOutput& chunks,
               const TEntryInfo& entry, int windowBits, TInflater& inflater)
      : host_(host),
        counters_(host.Counters()),
        chunks_(chunks),
        stream_(archive, 0, windowBits, &inflater),
        compressedSize_(static_cast<int64_t>(entry.CompressedSize)),
        uncompressedSize_(static_cast<int64_t>(entry.UncompressedSize)),
        inSize_(std::min(compressedSize_, kInputPiece)),
        want_(std::min(uncompressedSize_, kChunk)),
        left_(uncompressedSize_) {
    stream_.SetInputLimit(compressedSize_);
    // The output buffer is the inflater's, as large as the largest chunk of its entries so far:
    // small entries, the many in a JAR, need no larger one.
    output_ = inflater.Output(want_);
  }

  // The chunks that the fast road wrote are decoded again, not written or reported again. zlib
  // refuses some data that ISA-L takes (a Huffman code that leaves codes unused); when such data
  // lies in those chunks, the entry ends there with the rest charged, as damaged: false then.
  bool SkipWritten(const TFastRest& fast, uint32_t startCrc) {
    if (fast.decoded <= 0) return true;
    uint32_t crc = startCrc;
    int64_t redone = 0;
    while (redone < fast.decoded) {
      const int64_t got = Read();
      if (got != want_) break;
      crc = UpdateCrc32Register(crc, output_, static_cast<size_t>(got));
      redone += got;
      Advance(got);
    }
    if (redone == fast.decoded && crc == fast.crc) return true;
    counters_.Damaged = true;
    chunks_.Charge(0, uncompressedSize_ - fast.decoded);
    return false;
  }

  void Decode() {
    while (left_ > 0 && !host_.Cancel()) {
      host_.ProcessMessages();
      if (!DecodeChunk()) break;
    }
  }

  // Every declared byte was decoded: the stream must also end there without an error, or damage
  // right after them would go unseen. (An empty entry reads nothing at all.)
  void CheckEnd() {
    if (left_ != 0 || uncompressedSize_ <= 0 || stream_.EndReached() || host_.Cancel()) return;
    uint8_t probe;
    if (stream_.ReadChunk(&probe, inSize_, 1) < 0) counters_.Damaged = true;
  }

 private:
  int64_t Read() {
    const int64_t got = stream_.ReadChunk(output_, inSize_, want_);
    // An inflater without memory has found nothing wrong with the data: the run ends instead.
    if (got == Z_MEM_ERROR) throw std::bad_alloc();
    return got;
  }

  void Advance(int64_t got) {
    left_ -= got;
    inSize_ = std::clamp<int64_t>(compressedSize_ - stream_.BytesRead(), 0, kInputPiece);
    want_ = std::min(left_, kChunk);
  }

  // Decodes, writes and reports one chunk; false when decoding ended with it.
  bool DecodeChunk() {
    const int64_t got = Read();
    // Stream end, or a failure (damaged data, input used up): whatever this chunk decoded before
    // the failure is written, so a damaged entry keeps every byte that could be decoded. (A
    // multi-volume archive would go on in its next volume here, but no further volume can be
    // opened.)
    const int64_t produced = got > 0 ? got : std::min(stream_.LastChunkProduced(), left_);
    bool full = false;
    const int64_t written = chunks_.Write(output_, produced, full);
    if (full) {
      chunks_.EndFull(written, left_);
      return false;
    }
    if (got <= 0) {
      EndEarly(got, produced, written);
      return false;
    }
    if (!chunks_.Steps(got, written)) return false;
    Advance(got);
    return true;
  }

  // The stream ended or failed in a chunk before the declared size: the steps of what the chunk
  // decoded, then the rest of the entry charged exactly once.
  void EndEarly(int64_t got, int64_t produced, int64_t written) {
    int64_t whole = produced / kStep * kStep;
    if (got < 0) {
      counters_.Damaged = true;
      // Damage reported by the call that filled a step: in steps of kStep that step's decode
      // is the one that fails, and the charge below is its only report.
      if (whole > 0 && whole == produced && stream_.LastCallProduced() > 0) whole -= kStep;
    }
    if (chunks_.Steps(whole, written)) chunks_.Charge(whole, left_ - whole);
  }

  TDecodeHost& host_;
  TDecodeCounters& counters_;
  TChunkOutput& chunks_;
  TDecompressStream stream_;
  const int64_t compressedSize_;
  const int64_t uncompressedSize_;
  int64_t inSize_;  // input read when the inflater runs dry: at most the compressed bytes left
  int64_t want_;    // the next chunk's size
  // The bytes not yet decoded: a chunk cut short by the end of the stream is followed by one
  // more that finds the end.
  int64_t left_;
  uint8_t* output_ = nullptr;
};

}  // namespace

void InflateEntry(TDecodeHost& host, TStream32& archive, TStream32*& out, const TEntryInfo& entry,
                  int windowBits, bool deflate64Mode, TInflater* inflater,
                  std::optional<uint32_t> expectedCrc) {
  if (deflate64Mode) {
    Inflate64Entry(host, archive, out, entry);
    return;
  }
  std::unique_ptr<TInflater> own;
  if (!inflater) inflater = (own = std::make_unique<TInflater>()).get();
  TChunkOutput chunks(host, out, static_cast<int64_t>(entry.UncompressedSize));

  // ISA-L first; zlib takes over from the start of the data where it did not end cleanly.
  const uint32_t startCrc = host.Counters().RunningCrc32;
  const TFastRest fast =
      TryFastRoad(chunks, host, archive, entry, windowBits, expectedCrc, *inflater);
  if (fast.done) return;

  TZlibInflate zlib(host, archive, chunks, entry, windowBits, *inflater);
  if (!zlib.SkipWritten(fast, startCrc)) return;
  zlib.Decode();
  zlib.CheckEnd();
}

}  // namespace velmaret
