#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/decoders/decode_host.h"
#include "archive/streams/stream32.h"

namespace velmaret::test {

// An output stream in memory that takes at most `capacity` bytes in all: the write that reaches
// the limit writes what still fits and LastWriteError() then gives `error` (ENOSPC: the disk is
// full; EIO or anything else: a plain short write). A negative capacity takes everything.
class LimitedStream32 : public TMemoryStream32 {
 public:
  explicit LimitedStream32(int64_t capacity = -1, int error = ENOSPC)
      : capacity(capacity), error(error) {}
  int64_t Write(const void* buffer, int64_t count) override;
  int LastWriteError() const override { return lastError_; }

  int64_t capacity;
  int error;
  int64_t written = 0;

 private:
  int lastError_ = 0;
};

// A decode host for decoder tests. It behaves as the component does (block reads and writes with
// the CRC register, disk-full and short-write handling, percentages, RaiseDecodeError raising
// E_RAISE unless cancelled) and records every call. Simulate a full disk or a short write with a
// LimitedStream32 as output, and a cancel by setting `cancel` (from onProgress, say).
class FakeDecodeHost : public TDecodeHost {
 public:
  struct BlockCall {
    int64_t count;   // bytes asked for
    int64_t result;  // bytes read or written
    bool decipher;
    int crcKind;
  };
  struct ProgressCall {
    int64_t runTotal;
    int64_t entrySize;
    int64_t entryDone;
    uint8_t byFile;
    uint8_t byArchive;
  };
  struct ErrorCall {
    int32_t code;  // 25443 when the run was cancelled
    bool raised;   // an E_RAISE left the call
  };

  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool decipher, int crcKind,
                    int64_t count) override;
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool decipher, int crcKind,
                     int64_t count, bool updateCrc) override;
  void ReportProgress(int64_t runTotal, int64_t entrySize, int64_t entryDone) override;
  void ProcessMessages() override;
  bool Cancel() const override { return cancel; }
  void RaiseDecodeError(int32_t code) override;
  TDecodeCounters& Counters() override { return counters; }

  // Sets the counters as the entry extraction does before a decoder runs: the run total, what is
  // left of the run (runRemaining < 0: the run total), and the entry's own counters.
  void BeginEntry(const TEntryInfo& entry, int64_t runTotal = -1, int64_t runRemaining = -1);
  // The entry's CRC-32 as stored in archives (the register inverted).
  uint32_t FinalCrc() const { return counters.RunningCrc32 ^ 0xFFFFFFFFu; }
  int64_t BytesWritten() const;
  std::vector<int32_t> ErrorCodes() const;

  // --- what the test sets
  bool cancel = false;
  TDecodeCounters counters;
  int32_t extractedCount = 1;  // set to 0 by a full disk, lowered by a short write
  // Run inside ReportProgress and ProcessMessages; exceptions from onProgress are swallowed.
  std::function<void(FakeDecodeHost&)> onProgress;
  std::function<void(FakeDecodeHost&)> onProcessMessages;

  // --- what the host saw
  std::vector<BlockCall> reads;
  std::vector<BlockCall> writes;
  std::vector<ProgressCall> progress;
  std::vector<ErrorCall> errors;
  int processMessagesCalls = 0;
};

}  // namespace velmaret::test
