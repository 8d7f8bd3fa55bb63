#pragma once

// Test helpers of the unshrink/unreduce tests: a decode host over memory, a writer of
// least-significant-bit-first bit streams, SHA-256, and a reader of the entries of a ZIP file.

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/decoders/decode_host.h"
#include "archive/error_codes.h"

namespace velmaret::test {

using ByteVector = std::vector<uint8_t>;

// A decode host writing to memory: records the reads, writes, progress and raised codes.
class MemoryDecodeHost : public TDecodeHost {
 public:
  int64_t ReadBlock(TStream32& stream, uint8_t* buffer, bool, int crcKind, int64_t count) override {
    readRequests.push_back(count);
    const int64_t n = count > 0 ? stream.Read(buffer, count) : 0;
    if (crcKind == kCrc32 && n > 0) Crc(buffer, n);
    return n;
  }
  int64_t WriteBlock(TStream32*& out, const uint8_t* buffer, bool, int crcKind, int64_t count,
                     bool updateCrc) override {
    writes.push_back(count);
    if (failWrites > 0) {
      --failWrites;
      return 0;
    }
    const int64_t n = out ? out->Write(buffer, count) : 0;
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
    raised.push_back(code);
    if (!cancel) throw E_RAISE(code, ErrorMessage(code));
  }
  TArcType ArcType() const override { return TArcType::atZip; }
  TDecodeCounters& Counters() override { return counters; }

  uint32_t FinalCrc() const { return counters.RunningCrc32 ^ 0xFFFFFFFFu; }

  struct Progress {
    int64_t runTotal, entrySize, entryDone;
    bool operator==(const Progress&) const = default;
  };
  TDecodeCounters counters;
  bool cancel = false;
  int failWrites = 0;  // so many writes write nothing
  std::function<void()> onProgress;
  std::vector<int64_t> readRequests;
  std::vector<int64_t> writes;
  std::vector<Progress> progress;
  std::vector<int32_t> raised;

 private:
  void Crc(const uint8_t* buffer, int64_t n) {
    counters.RunningCrc32 =
        ~static_cast<uint32_t>(crc32(~counters.RunningCrc32, buffer, static_cast<uInt>(n)));
  }
};

// Writes values of n bits, least significant bit first, as the decoders read them.
class BitWriter {
 public:
  BitWriter& Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (bitCount_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(1u << (bitCount_ % 8));
      ++bitCount_;
    }
    return *this;
  }
  const ByteVector& Bytes() const { return bytes_; }
  size_t BitCount() const { return bitCount_; }

 private:
  ByteVector bytes_;
  size_t bitCount_ = 0;
};

std::string Sha256Hex(const ByteVector& data);

// One entry of a ZIP file, as its central header and local header give it.
struct ZipFileEntry {
  std::string name;
  TEntryInfo info;
  uint32_t crc = 0;
  ByteVector compressed;
};
// Every entry of a ZIP file on disk (end record, central directory, local headers).
std::vector<ZipFileEntry> ReadZipEntries(const std::string& path);

// One line of the legacy fixtures' MANIFEST.tsv.
struct ManifestLine {
  std::string archive, entry;
  int method = 0;
  uint64_t uncompressedSize = 0;
  uint32_t crc = 0;
  std::string sha256;
};
std::vector<ManifestLine> ReadManifest(const std::string& path);

}  // namespace velmaret::test
