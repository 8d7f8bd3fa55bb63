// Archive type detection: the first bytes of the file decide, with the end-of-archive search for
// ZIP archives and further tests for files that start with no known signature.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "archive/detection/arc_detection.h"
#include "archive/detection/signatures.h"
#include "platform/paths.h"

namespace velmaret {

using enum TArcType;

TArcType TZipCommon::DetectArcType(TStream32* stream) {
  if (!stream) return atNA;
  TReadNotificationPause pause(*stream);
  dir_.OffsetCorrection = 0;
  dir_.StartOffset = -1;
  dir_.FoundHeaders.Clear();
  TArcType type = atNA;
  try {
    archiveSize_ = stream->Size();
    if (archiveSize_ > 19) TArcDetection(*this, *stream, archiveSize_, type).Run();
  } catch (...) {
    // The type reached so far stands.
  }
  if (IsRecognised(type) && dir_.StartOffset == -1) dir_.StartOffset = 0;
  if (type == atZip && AsciiLower(ExtractFileExt(archiveFile_)) == ".jar") type = atJar;
  return type;
}

TArcDetection::TArcDetection(TZipCommon& owner, TStream32& stream, int64_t size, TArcType& type)
    : owner_(owner), stream_(stream), size_(size), type_(type) {}

void TArcDetection::Run() {
  buf_.assign(static_cast<size_t>(kStartBufferSize), 0);
  n_ = static_cast<size_t>(ReadAt(stream_, 0, buf_.data(), kStartBufferSize - 1));
  if (n_ >= 2 && buf_[0] == 0x4D && buf_[1] == 0x5A)
    ExecutableBranch();
  else
    PlainBranch();
}

int64_t TArcDetection::ReadFileAt(int64_t pos, uint8_t* out, int64_t count) {
  if (pos >= 0 && count >= 0 && pos + count <= static_cast<int64_t>(n_)) {
    std::memcpy(out, buf_.data() + pos, static_cast<size_t>(count));
    return count;
  }
  return ReadAt(stream_, pos, out, count);
}

bool TArcDetection::AceMarkAt7() const {
  return n_ >= 14 && std::memcmp(buf_.data() + 7, "**ACE**", 7) == 0;
}

void TArcDetection::PlainBranch() {
  // Leading zero bytes are skipped; an LHA archive behind a 128-byte zero header has its
  // method text at 130.
  size_t z = 0;
  if (buf_[0] == 0) {
    while (z < n_ && buf_[z] == 0) ++z;
    if (n_ - z > 132 && buf_[130] == 0x2D && buf_[131] == 0x6C) {
      type_ = atLha;
      StartOffset() = 128;
      return;
    }
  }

  TArcType t = n_ - z >= 4 ? ClassifySignature(false, buf_.data() + z) : atNA;
  type_ = t;
  if (t == atUnknown) return;
  if (IsZipFamily(t)) {
    StartOffset() = owner_.LocateDirectory(stream_);
    // No end record: the local headers are scanned from the first non-zero byte. An empty
    // archive's end record is read as it is.
    if (!FoundHeaders().Contains(THeaderType::htLocal) && StartOffset() == 0 &&
        !EndRecordCountsNoEntries(owner_.dir_)) {
      StartOffset() = static_cast<int64_t>(z);
      FoundHeaders().Include(THeaderType::htLocal);
    }
  } else if (IsMultiVolume(t)) {
    StartOffset() = owner_.LocateDirectory(stream_);
    if (FoundHeaders().Empty()) FoundHeaders() = {THeaderType::htLocal};
  } else if (t != atNA && AceMarkAt7()) {
    type_ = atAce;
  }
  if (IsRecognised(type_)) return;

  if (AceMarkAt7()) {
    type_ = atAce;
    return;
  }
  if ((type_ = CheckUue()) != atNA) return;
  if ((type_ = CheckTar()) != atNA) return;
  StartOffset() = owner_.LocateDirectory(stream_);
  if (StartOffset() > 0) {
    type_ = owner_.dir_.EndRecord.ThisDisk() == 0 ? atZip : CheckDiskSpanned();
    return;
  }
  uint32_t position = 0;
  type_ = ScanForSignatures(0, position);
  StartOffset() = position;
}

TArcType TArcDetection::ClassifySignature(bool embedded, const uint8_t* b) {
  for (const TSignature& signature : kSignatures) {
    if (signature.start.bytes.empty() || !signature.start.Matches(b)) continue;
    switch (signature.step) {
      case TSignatureStep::ArcStubWhenEmbedded:
        if (embedded) StartOffset() = 7716;
        break;
      case TSignatureStep::ArcStub:
        StartOffset() = 7716;
        break;
      case TSignatureStep::SpannedWithDirectory: {
        // A file that starts with a central header: part of a spanned or split archive.
        const TArcType spanned = CheckDiskSpanned();
        owner_.LocateDirectory(stream_);
        return spanned;
      }
      case TSignatureStep::Spanned:
        return CheckDiskSpanned();
      default:
        break;
    }
    return embedded ? signature.inside : signature.plain;
  }
  return atNA;
}

void TZipCommon::PrepareVolumeNaming() {
  volumeCounter_ = 0;
  const char* fallback = nullptr;
  switch (arcType_) {
    case atAce:
      volumeLetter_ = 'C';
      fallback = "Ace";
      break;
    case atArj:
      volumeLetter_ = 'a';
      fallback = "Arj";
      break;
    case atJar:
    case atJarExe:
      volumeLetter_ = 'j';
      fallback = "Jar";
      break;
    case atRar:
    case atRarExe:
      volumeLetter_ = 'q';
      fallback = "Rar";
      break;
    default:
      return;
  }
  if (archiveFile_.empty()) return;
  std::string ext = ExtractFileExt(archiveFile_);
  if (!ext.empty()) ext.erase(0, 1);
  if (ext.empty()) ext = fallback;

  // The digits at the end of the extension number the volume ("r01", "a05"); a digit run
  // followed by other characters is not a number and leaves the counter as it was.
  volumeCounter_ = -1;
  for (size_t k = ext.size(); k-- > 0;) {
    if (ext[k] < '0' || ext[k] > '9') continue;
    int64_t value = 0;
    bool number = true;
    for (size_t m = k; m < ext.size() && number; ++m) {
      if (ext[m] < '0' || ext[m] > '9') {
        number = false;
      } else {
        value = value * 10 + (ext[m] - '0');
        if (value > INT32_MAX - 1) number = false;
      }
    }
    if (number) volumeCounter_ = static_cast<int32_t>(value);
    if (k == ext.size() - 1) volumeLetter_ = ext[0];
  }
  if (volumeCounter_ == -1)
    volumeCounter_ = arcType_ == atArj || arcType_ == atArjExe ? 1 : 0;
  else
    ++volumeCounter_;
}

}  // namespace velmaret
