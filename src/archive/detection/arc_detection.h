#pragma once

// Archive type detection: the working state of one DetectArcType call and the tests it runs.
// Internal to the archive library.

#include <cstdint>
#include <functional>
#include <vector>

#include "archive/component/zip_common.h"

namespace velmaret {

struct TSignature;

// Detaches a stream's read notification for the lifetime of the object, so detection and the
// end-of-archive search report no progress.
class TReadNotificationPause {
 public:
  explicit TReadNotificationPause(TStream32& stream)
      : stream_(stream), saved_(std::move(stream.OnStreamRead)) {
    stream_.OnStreamRead = nullptr;
  }
  ~TReadNotificationPause() { stream_.OnStreamRead = std::move(saved_); }
  TReadNotificationPause(const TReadNotificationPause&) = delete;
  TReadNotificationPause& operator=(const TReadNotificationPause&) = delete;

 private:
  TStream32& stream_;
  std::function<void(TStream32&)> saved_;
};

// The state of one detection: the component, the stream, the file size, the start buffer with
// the first bytes of the file, and the working type (held by the caller, so that the type
// reached so far survives an exception).
class TArcDetection {
 public:
  static constexpr int64_t kStartBufferSize = 32768;
  static constexpr int64_t kScanBlock = 32768;

  TArcDetection(TZipCommon& owner, TStream32& stream, int64_t size, TArcType& type);

  // Reads the start buffer and runs the plain or the executable branch.
  void Run();

  // Classifies four bytes found at the start of a file (embedded = false) or at an offset
  // inside an executable (embedded = true). May set StartOffset and run the end search.
  TArcType ClassifySignature(bool embedded, const uint8_t* b);

  // Self-extractor stubs of fixed length; sets StartOffset when it finds one.
  TArcType CheckSfxAtFixedOffsets();
  // The forward signature scan from start: up to 11 blocks of 32768 bytes.
  TArcType ScanForSignatures(int64_t start, uint32_t& position);
  // Whether the scan mark of signature is at j of the count bytes of block, which lie at pos of
  // the file.
  bool MarkAt(const TSignature& signature, const uint8_t* block, int64_t j, int64_t count,
              int64_t pos) const;
  // What the scan takes from the mark of signature at pos: the type and the archive's position.
  void TakeMark(const TSignature& signature, int64_t start, int64_t pos, TArcType& type,
                uint32_t& position);
  TArcType CheckUue();
  TArcType CheckTar();
  TArcType CheckDiskSpanned();

 private:
  void PlainBranch();
  void ExecutableBranch();
  // Bytes of the file at pos: from the start buffer when they lie in it, else from the stream.
  int64_t ReadFileAt(int64_t pos, uint8_t* out, int64_t count);
  bool AceMarkAt7() const;
  int64_t& StartOffset() { return owner_.dir_.StartOffset; }
  THeaderTypeState& FoundHeaders() { return owner_.dir_.FoundHeaders; }

  TZipCommon& owner_;
  TStream32& stream_;
  int64_t size_;
  TArcType& type_;
  std::vector<uint8_t> buf_;
  size_t n_ = 0;
};

}  // namespace velmaret
