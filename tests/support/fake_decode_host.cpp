/*
 * Stands in for the decode host so that decoders can run against memory streams. A test calls
 * BeginEntry to set the counters, runs a decoder, then reads the recorded calls and the CRC
 * register. Failures take two forms: RaiseDecodeError throws unless the run is cancelled, while a
 * plain short write is only recorded and shows in the returned count.
 */
#include "support/fake_decode_host.h"

#include <zlib.h>

#include <algorithm>

#include "archive/component_types.h"
#include "archive/error_codes.h"
#include "platform/file_system.h"

namespace velmaret::test {

int64_t LimitedStream32::Write(const void* buffer, int64_t count) {
  int64_t n = count;
  // With capacity 10 and 8 bytes written, a request for 5 is cut to 2.
  if (capacity >= 0) n = std::clamp<int64_t>(capacity - written, 0, count);
  if (n > 0) n = TMemoryStream32::Write(buffer, n);
  written += n;
  // A full write resets the error, so it always describes the latest call.
  lastError_ = n < count ? error : 0;
  return n;
}

namespace {

uint32_t UpdateRegister(uint32_t reg, const uint8_t* buffer, int64_t count) {
  if (count <= 0) return reg;
  // zlib's crc32 takes and returns the inverted register. Inverting on both sides lets the
  // register carry over from block to block.
  return ~static_cast<uint32_t>(crc32(~reg & 0xFFFFFFFFu, buffer, static_cast<uInt>(count)));
}

}  // namespace

int64_t FakeDecodeHost::ReadBlock(TStream32& stream, uint8_t* buffer, bool decipher, int crcKind,
                                  int64_t count) {
  int64_t n = 0;
  if (count > 0) {
    try {
      n = stream.Read(buffer, count);
    } catch (const EReadError&) {
      // A stream's read error reaches the decoder as zero bytes read, not as an exception.
      n = 0;
    }
  }
  if (crcKind == kCrc32) counters.RunningCrc32 = UpdateRegister(counters.RunningCrc32, buffer, n);
  reads.push_back({count, n, decipher, crcKind});
  return n;
}

int64_t FakeDecodeHost::WriteBlock(TStream32*& out, const uint8_t* buffer, bool decipher,
                                   int crcKind, int64_t count, bool updateCrc) {
  int64_t n = out && count > 0 ? out->Write(buffer, count) : 0;
  writes.push_back({count, n, decipher, crcKind});
  // A null stream also lands here. On a full disk the call below throws, except in a cancelled
  // run, where it returns and the short count is handed back.
  if (n < count) {
    if (out && IsNoRoomError(out->LastWriteError())) {
      extractedCount = 0;
      RaiseDecodeError(kDiskFull);
    } else {
      errors.push_back({cancel ? kUserCanceled : kErrorWritingFile, false});
      if (extractedCount > 0) --extractedCount;
    }
    return n;
  }
  // Short writes have returned by now, so the CRC takes in only blocks written whole.
  if (updateCrc && crcKind == kCrc32)
    counters.RunningCrc32 = UpdateRegister(counters.RunningCrc32, buffer, count);
  return n;
}

void FakeDecodeHost::ReportProgress(int64_t runTotal, int64_t entrySize, int64_t entryDone) {
  progress.push_back({runTotal, entrySize, entryDone, Percent(entryDone, entrySize),
                      Percent(runTotal - counters.RunRemaining, runTotal)});
  try {
    if (onProgress) onProgress(*this);
  } catch (...) {
  }
}

void FakeDecodeHost::ProcessMessages() {
  ++processMessagesCalls;
  if (onProcessMessages) onProcessMessages(*this);
}

void FakeDecodeHost::RaiseDecodeError(int32_t code) {
  // A cancelled run records the cancel code in place of the given one and returns, so callers must
  // be ready to continue after this call.
  if (cancel) {
    errors.push_back({kUserCanceled, false});
    return;
  }
  errors.push_back({code, true});
  throw E_RAISE(code, ErrorMessage(code));
}

void FakeDecodeHost::BeginEntry(const TEntryInfo& entry, int64_t runTotal, int64_t runRemaining) {
  // The run total is settled first because a negative runRemaining falls back to it.
  if (runTotal < 0) runTotal = static_cast<int64_t>(entry.UncompressedSize);
  counters.TotalUncompressed = runTotal;
  counters.RunRemaining = runRemaining < 0 ? runTotal : runRemaining;
  counters.CompressedLeft = static_cast<int64_t>(entry.CompressedSize);
  counters.UncompressedLeft = static_cast<int64_t>(entry.UncompressedSize);
  counters.RunningCrc32 = 0xFFFFFFFF;
}

int64_t FakeDecodeHost::BytesWritten() const {
  int64_t total = 0;
  for (const BlockCall& w : writes) total += w.result;
  return total;
}

std::vector<int32_t> FakeDecodeHost::ErrorCodes() const {
  std::vector<int32_t> codes;
  for (const ErrorCall& e : errors) codes.push_back(e.code);
  return codes;
}

}  // namespace velmaret::test
