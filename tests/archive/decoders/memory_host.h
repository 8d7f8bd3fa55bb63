#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/decoders/decode_host.h"
#include "archive/error_codes.h"
#include "archive/streams/stream32.h"

namespace velmaret::test {

// A decode host over memory streams: records every write, keeps the CRC register as the
// component does, and can fail writes or cancel from its progress step.
class TMemoryHost : public TDecodeHost {
 public:
  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool, int crcKind, int64_t count) override {
    if (count == 0) return 0;
    const int64_t n = stream.Read(buffer, count);
    readSizes.push_back(count);
    bytesRead += n;
    if (crcKind == kCrc32 && n > 0) Crc(buffer, n);
    return n;
  }
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool, int crcKind, int64_t count,
                     bool updateCrc) override {
    writeSizes.push_back(count);
    if (diskFullAfter >= 0 && bytesWritten + count > diskFullAfter)
      throw E_RAISE(kDiskFull, "Disk full");
    int64_t n = count;
    if (shortWriteAfter >= 0 && bytesWritten + count > shortWriteAfter)
      n = shortWriteAfter - bytesWritten;
    if (n > 0) n = out->Write(buffer, n);
    bytesWritten += n;
    if (n == count && updateCrc && crcKind == kCrc32) Crc(buffer, n);
    return n;
  }
  void ReportProgress(int64_t runTotal, int64_t entrySize, int64_t entryDone) override {
    progress.push_back({runTotal, entrySize, entryDone});
    if (onProgress) onProgress();
  }
  void ProcessMessages() override {}
  bool Cancel() const override { return cancel; }
  void RaiseDecodeError(int32_t code) override {
    if (!cancel) throw E_RAISE(code, ErrorMessage(code));
  }
  TArcType ArcType() const override { return TArcType::atZip; }
  TDecodeCounters& Counters() override { return counters; }

  // The CRC-32 of the bytes written, finalised.
  uint32_t FinalCrc() const { return counters.RunningCrc32 ^ 0xFFFFFFFF; }

  struct Progress {
    int64_t runTotal, entrySize, entryDone;
  };
  TDecodeCounters counters;
  bool cancel = false;
  int64_t diskFullAfter = -1;    // a write passing this many bytes raises "Disk full"
  int64_t shortWriteAfter = -1;  // a write passing this many bytes is cut short there
  std::function<void()> onProgress;
  std::vector<int64_t> readSizes;
  std::vector<int64_t> writeSizes;
  std::vector<Progress> progress;
  int64_t bytesRead = 0;
  int64_t bytesWritten = 0;

 private:
  void Crc(const uint8_t* buffer, int64_t n) {
    counters.RunningCrc32 = static_cast<uint32_t>(crc32(counters.RunningCrc32 ^ 0xFFFFFFFFu, buffer,
                                                        static_cast<uInt>(n))) ^
                            0xFFFFFFFFu;
  }
};

// The outcome of decoding one entry's compressed bytes through a TMemoryHost.
struct TDecodeResult {
  int status = 0;
  std::vector<uint8_t> output;
  uint32_t crc = 0;
  std::vector<int64_t> writeSizes;
};

using TDecoder = int (*)(TDecodeHost&, TStream32&, TStream32*&, const TEntryInfo&);

// Decodes data as an entry with the given flags and sizes (compressedSize -1: the data's size).
inline TDecodeResult DecodeBytes(TDecoder decoder, const std::vector<uint8_t>& data,
                                 uint64_t uncompressedSize, uint16_t flags = 0,
                                 int64_t compressedSize = -1, TMemoryHost* hostIn = nullptr) {
  TMemoryHost localHost;
  TMemoryHost& host = hostIn ? *hostIn : localHost;
  TMemoryStream32 archive(data);
  TMemoryStream32 output;
  TStream32* out = &output;
  TEntryInfo entry;
  entry.Flags = flags;
  entry.CompressedSize = compressedSize < 0 ? data.size() : static_cast<uint64_t>(compressedSize);
  entry.UncompressedSize = uncompressedSize;
  host.counters.TotalUncompressed = static_cast<int64_t>(uncompressedSize);
  host.counters.RunRemaining = static_cast<int64_t>(uncompressedSize);
  TDecodeResult result;
  result.status = decoder(host, archive, out, entry);
  result.output = output.Bytes();
  result.crc = host.FinalCrc();
  result.writeSizes = host.writeSizes;
  return result;
}

}  // namespace velmaret::test
