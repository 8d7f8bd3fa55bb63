#pragma once

#include <cstdint>

#include "archive/arc_types.h"
#include "archive/entry_info.h"
#include "archive/streams/stream32.h"

namespace velmaret {

// The run's decode counters.
struct TDecodeCounters {
  int64_t CompressedLeft = 0;          // compressed bytes of the entry not yet handed out
  int64_t UncompressedLeft = 0;        // decoded bytes of the entry not yet written
  int64_t RunRemaining = 0;            // uncompressed bytes of the run still to come
  int64_t TotalUncompressed = 0;       // the run's total (the listed entries' uncompressed sizes)
  uint32_t RunningCrc32 = 0xFFFFFFFF;  // CRC-32 register of the entry; never inverted here
  // Set by a decoder whose data ended in an error: the entry fails its check whatever the bytes
  // decoded before the damage add up to.
  bool Damaged = false;
};

constexpr int kCrcNone = 0;
constexpr int kCrc32 = 32;

// What the decoders need of the component that runs them. The component implements it; the
// decoder tests use a small host of their own.
class TDecodeHost {
 public:
  virtual ~TDecodeHost() = default;

  // Reads up to count bytes of entry data from stream (a failed read counts as 0 bytes);
  // deciphers when asked and updates the CRC with kind kCrc32.
  virtual int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool decipher, int crcKind,
                            int64_t count) = 0;
  // Writes count decoded bytes with one write; a full disk raises E_RAISE "Disk full" (unless
  // the run is cancelled), a short write reports "Error writing to file". Updates the CRC of the
  // bytes written when updateCrc is set. Returns the bytes written.
  virtual int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool decipher, int crcKind,
                             int64_t count, bool updateCrc) = 0;
  // Computes the two percentages and runs the progress step; never raises.
  virtual void ReportProgress(int64_t runTotal, int64_t entrySize, int64_t entryDone) = 0;
  // Lets pending window messages run.
  virtual void ProcessMessages() = 0;
  virtual bool Cancel() const = 0;
  // Reports code for the current output file and raises E_RAISE with its message, unless the run
  // is cancelled (then it only reports and returns).
  virtual void RaiseDecodeError(int32_t code) = 0;
  virtual TDecodeCounters& Counters() = 0;
};

}  // namespace velmaret
