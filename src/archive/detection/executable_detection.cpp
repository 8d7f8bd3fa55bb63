// Detection beyond the first bytes: archives appended to self-extractor stubs, the forward
// signature scan, and the uuencode, tar and spanned-disk tests.
#include <algorithm>
#include <cstring>

#include "archive/detection/arc_detection.h"
#include "archive/detection/signatures.h"

namespace velmaret {

using enum TArcType;

namespace {

constexpr uint32_t kLocalSig = kLocalHeaderSig;  // 50 4B 03 04

bool HasPrefix(const uint8_t* p, size_t avail, const char* text) {
  size_t len = std::strlen(text);
  return avail >= len && std::memcmp(p, text, len) == 0;
}

}  // namespace

void TArcDetection::ExecutableBranch() {
  // E1: stubs of known length.
  TArcType t = CheckSfxAtFixedOffsets();
  if (IsRecognised(t)) {
    StartOffset() = owner_.LocateDirectory(stream_);
    type_ = t;
    return;
  }

  // E2 would read archive offsets from the executable's string resources; this platform has no
  // loader for them, so the step finds no numbers.

  // E3: the archive right after the DOS image.
  if (n_ >= 6) {
    const int64_t lastPage = Le16(buf_.data() + 2);
    const int64_t pages = Le16(buf_.data() + 4);
    const int64_t e = (pages - 1) * 512 + lastPage;
    uint8_t four[4];
    if (e > 0 && e + 4 < size_ && ReadFileAt(e, four, 4) == 4)
      StartOffset() = e + (four[2] == 0x60 && four[3] == 0xEA ? 2 : 0);
  }
  if (StartOffset() + 4 < size_) {
    uint8_t four[4];
    if (ReadFileAt(StartOffset(), four, 4) == 4 && Le32(four) != kLocalSig) {
      t = ClassifySignature(true, four);
      if (IsRecognised(t)) {
        type_ = t;
        return;
      }
    }
  }

  // E4: a ZIP end record anywhere behind the stub.
  owner_.dir_.EndRecord.ClearSignature();
  if (!IsRecognised(type_)) {
    StartOffset() = owner_.LocateDirectory(stream_);
    if (StartOffset() > 0) type_ = atZipExe;
  }

  // E5: the forward scan behind the usual stub lengths.
  if (!IsRecognised(type_)) {
    uint32_t position = 0;
    type_ = ScanForSignatures(17000, position);
    StartOffset() = position;
  }
}

TArcType TArcDetection::CheckSfxAtFixedOffsets() {
  uint8_t b[6];
  for (int64_t offset : {6674, 6867, 7716, 8601, 13138}) {
    if (size_ <= offset + 2) break;
    if (ReadFileAt(offset, b, 2) != 2 || b[0] != 0x1A) continue;
    if (b[1] == 0x08 || b[1] == 0x09) {
      StartOffset() = offset;
      return atArcExe;
    }
    if (b[1] == 0x0A || b[1] == 0x0B) {
      StartOffset() = offset;
      return atPakExe;
    }
  }
  if (size_ > 1949 && ReadFileAt(1947, b, 6) == 6 && b[0] == '-' && b[1] == 'l' && b[2] == 'h' &&
      b[4] == '-') {
    StartOffset() = 1945;
    return atLhaExe;
  }
  for (int64_t offset : {7612, 25661}) {
    if (size_ > offset + 4 && ReadFileAt(offset, b, 4) == 4 && Le32(b) == kLocalSig) {
      StartOffset() = offset;
      return atZipExe;
    }
  }
  return atNA;
}

bool TArcDetection::MarkAt(const TSignature& signature, const uint8_t* block, int64_t j,
                           int64_t count, int64_t pos) const {
  const TBytePattern& mark = signature.mark;
  const auto length = static_cast<int64_t>(mark.bytes.size());
  if (signature.needsTail && pos + 5 >= size_) return false;
  if (j + length > count || !mark.Matches(block + j)) return false;
  const auto unless = static_cast<int64_t>(signature.unless.size());
  if (unless > 0 && j + length + unless <= count &&
      std::memcmp(block + j + length, signature.unless.data(), signature.unless.size()) == 0)
    return false;
  if (signature.step != TSignatureStep::ArjHeader) return true;
  // An ARJ main header: its length, then the mark again after it.
  const int64_t at = j + Le16(block + j + 2) + 10;
  return at < kScanBlock && at + 2 <= count && block[at] == 0x60 && block[at + 1] == 0xEA;
}

void TArcDetection::TakeMark(const TSignature& signature, int64_t start, int64_t pos,
                             TArcType& type, uint32_t& position) {
  switch (signature.step) {
    case TSignatureStep::NotAtStart:
      // At the start of a plain file the mark is passed over, and so is the rest of its block.
      if (start == 0) return;
      break;
    case TSignatureStep::LocateDirectory: {
      type = start > 0 ? atZipExe : atZip;
      // "Not found" (0, or -1 after a failed forward scan) leaves the scan's position.
      const int64_t located = owner_.LocateDirectory(stream_);
      const uint32_t low = static_cast<uint32_t>(located);
      position = located > 0 && low != 0 ? low : static_cast<uint32_t>(pos);
      return;
    }
    default:
      break;
  }
  // A position before the file start (a mark too close to it) counts as 0.
  const int64_t at = std::max<int64_t>(pos - signature.back, 0);
  type = at > 0 ? signature.inside : signature.plain;
  position = static_cast<uint32_t>(at);
}

TArcType TArcDetection::ScanForSignatures(int64_t start, uint32_t& position) {
  TArcType type = atNA;
  position = 0;
  if (start >= size_) return type;
  try {
    std::vector<uint8_t> block(static_cast<size_t>(kScanBlock));
    // Each block is scanned up to its first mark; the scan ends after a block whose mark gave a
    // position other than 0.
    for (int64_t k = 0; k < 11 && position == 0; ++k) {
      const int64_t blockStart = start + k * kScanBlock;
      const int64_t m = ReadAt(stream_, blockStart, block.data(), kScanBlock);
      if (m <= 0) break;
      for (int64_t j = 0; j < m; ++j) {
        const int index = kMarkStartingWith[block[static_cast<size_t>(j)]];
        if (index < 0) continue;
        const TSignature& signature = kSignatures[static_cast<size_t>(index)];
        if (!MarkAt(signature, block.data(), j, m, blockStart + j)) continue;
        TakeMark(signature, start, blockStart + j, type, position);
        break;
      }
    }
  } catch (...) {
    // The type and position found so far stand.
  }
  return type;
}

TArcType TArcDetection::CheckUue() {
  try {
    const int64_t count = std::min<int64_t>(size_, 5000);
    std::vector<uint8_t> text(static_cast<size_t>(count));
    const int64_t got = ReadFileAt(0, text.data(), count);
    const uint8_t* p = text.data();
    bool afterBegin = false;
    for (int64_t i = 0; i + 2 < got; ++i) {
      if (i > 0 && p[i - 1] != 0x0A) continue;
      const size_t avail = static_cast<size_t>(got - i);
      if (HasPrefix(p + i, avail, "begin 6") || HasPrefix(p + i, avail, "begin 7")) return atUUE;
      if (HasPrefix(p + i, avail, "begin")) {
        afterBegin = true;
      } else if (afterBegin && p[i] == 'M') {
        return atUUE;
      }
    }
  } catch (...) {
  }
  return atNA;
}

TArcType TArcDetection::CheckTar() {
  if (size_ <= 512) return atNA;
  std::array<uint8_t, 512>& header = owner_.tarHeader_;
  header.fill(0);
  if (ReadFileAt(0, header.data(), 512) == 0) return atNA;
  if (header[156] == 'V') {
    // A volume header: the archive's first real header follows it.
    StartOffset() = 512;
    if (!(512 + 512 < size_)) return atNA;
    header.fill(0);
    if (ReadFileAt(512, header.data(), 512) != 512) return atNA;
  }
  uint64_t stored = 0;
  for (size_t k = 148; k < 156 && header[k] != 0; ++k)
    if (header[k] >= '0' && header[k] <= '7') stored = stored * 8 + (header[k] - '0');
  uint64_t sum = 0;
  for (size_t k = 0; k < 512; ++k) sum += (k >= 148 && k < 156) ? 32 : header[k];
  if (stored == sum) return atTar;
  StartOffset() = -1;
  return atNA;
}

TArcType TArcDetection::CheckDiskSpanned() {
  // The drive service of the multi-volume subsystem answers "not a removable drive" here, so a
  // spanned-looking archive counts as a split one.
  return atZipMV;
}

}  // namespace velmaret
