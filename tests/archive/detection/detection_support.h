#pragma once

// Helpers of the detection tests: a stream that counts what is read through it, and detection
// of bytes written to a named file.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "support/test_support.h"

namespace velmaret {
inline void PrintTo(const THeaderTypeState& s, std::ostream* os) { *os << s.ToString(); }
inline void PrintTo(TArcType t, std::ostream* os) { *os << ArcTypeName(t); }
}  // namespace velmaret

namespace velmaret::test {

// Passes every call to another stream and counts the bytes asked for and returned. Fires its
// own OnStreamRead after reads, so tests can see whether a caller detached it.
class CountingStream : public TStream32 {
 public:
  explicit CountingStream(TStream32& inner) : inner_(inner) {}
  int64_t Read(void* buffer, int64_t count) override {
    ++reads;
    if (count > 0) requested += count;
    log.push_back({inner_.Position(), count});
    int64_t n = inner_.Read(buffer, count);
    if (n > 0) returned += n;
    if (n > 0 && OnStreamRead) OnStreamRead(*this);
    return n;
  }
  int64_t Write(const void* buffer, int64_t count) override { return inner_.Write(buffer, count); }
  int64_t Seek(int64_t offset, int origin) override { return inner_.Seek(offset, origin); }

  int64_t requested = 0;
  int64_t returned = 0;
  int reads = 0;
  std::vector<std::pair<int64_t, int64_t>> log;  // position and count of every read

 private:
  TStream32& inner_;
};

// What one detection through ArchiveFile left in the component.
struct Detected {
  TArcType type;
  int64_t startOffset;
  THeaderTypeState found;
  uint32_t offsetCorrection;
};

inline Detected DetectFile(TUnJar& unJar, const std::string& path) {
  unJar.SetArchiveFile(path);
  return {unJar.ArcType(), unJar.StartOffset(), unJar.FoundHeaders(), unJar.OffsetCorrection()};
}

// The central-directory offset and size recorded in the last 22 bytes of an archive without a
// comment.
inline uint32_t EndDirOffset(const Bytes& zip) { return Le32(zip.data() + zip.size() - 6); }
inline uint32_t EndDirSize(const Bytes& zip) { return Le32(zip.data() + zip.size() - 10); }

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace velmaret::test
