// The end-of-archive search: finds the end record in the last 32 KiB of the file, the Zip64
// records before it, the first central header and its local header; without a central header,
// scans the first blocks of the file for a local header.
#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/detection/arc_detection.h"
#include "archive/records/record_reads.h"

namespace velmaret {

namespace {

constexpr int64_t kWindow = 32768;

// Copies a record that starts at window[at]; bytes beyond the window (a record cut off by the
// end of the file) read as zero.
template <size_t N>
void CopyRecord(TRecord<N>& record, const std::vector<uint8_t>& window, int64_t n, int64_t at) {
  record.Clear();
  int64_t avail = std::min<int64_t>(static_cast<int64_t>(N), n - at);
  if (avail > 0) std::memcpy(record.data(), window.data() + at, static_cast<size_t>(avail));
}

bool IsEnd(const uint8_t* p) {
  return CheckSignature(Le32(p), TSignatureKind::End).type == THeaderType::htEnding;
}

}  // namespace

int64_t TZipCommon::LocateDirectory(TStream32& stream) {
  TReadNotificationPause pause(stream);
  const int64_t length = stream.Size();
  if (length <= 0) return 0;

  dir_.FoundHeaders.Clear();
  // A file no longer than the window is searched whole, from its first byte: an empty archive
  // is its end record alone. In a longer one the window's first byte never starts a match.
  const bool whole = length <= kWindow;
  const int64_t w = whole ? length : kWindow;
  const int64_t windowStart = length - w;
  const int64_t first = whole ? 0 : 1;
  std::vector<uint8_t> window(static_cast<size_t>(w));
  const int64_t n = ReadAt(stream, windowStart, window.data(), w);

  // The end signature nearest to the end of the file wins.
  int64_t i = n - 4;
  while (i >= first && !IsEnd(window.data() + i)) --i;
  if (i < first) return 0;

  dir_.FoundHeaders = {THeaderType::htEnding};
  // Masked records are used as read.
  dir_.Locator.ClearSignature();
  dir_.EndRecord64.ClearSignature();
  bool hasLocator = false;
  bool hasZip64 = false;
  if (i >= 20 && Le32(window.data() + i - 20) == kZip64LocatorSig) {
    dir_.FoundHeaders.Include(THeaderType::htLocator);
    hasLocator = true;
    if (i >= 76 && Le32(window.data() + i - 76) == kZip64EndRecordSig) {
      dir_.FoundHeaders.Include(THeaderType::htEnding64);
      hasZip64 = true;
    }
  }
  const int64_t endPos = windowStart + i;
  const uint8_t second = window[static_cast<size_t>(i) + 1];
  const bool form26 = second == 0x5B || second == 0x5C;

  // First directory position. Positions are unsigned in the records; a value beyond the signed
  // range simply cannot be read.
  int64_t d;
  if (form26) {
    // The 22-byte copy is not part of this form; clearing it keeps the previous file's values
    // from being read as this one's.
    dir_.EndRecord.Clear();
    CopyRecord(dir_.EndRecord26, window, n, i);
    d = static_cast<int64_t>(dir_.EndRecord26.DirectoryOffset());
  } else {
    CopyRecord(dir_.EndRecord, window, n, i);
    if (hasLocator) CopyRecord(dir_.Locator, window, n, i - 20);
    if (hasZip64) {
      CopyRecord(dir_.EndRecord64, window, n, i - 76);
      d = static_cast<int64_t>(dir_.Locator.RecordOffset() - dir_.EndRecord64.DirectorySize());
    } else {
      d = endPos - static_cast<int64_t>(dir_.EndRecord.DirectorySize());
    }
  }
  // Where the directory lies when the 22-byte record's size is measured back from the record,
  // and when the Zip64 record's size is measured back from where that record was found.
  const int64_t retry = endPos - static_cast<int64_t>(dir_.EndRecord.DirectorySize());
  const int64_t zip64Retry =
      hasZip64 ? endPos - 76 - static_cast<int64_t>(dir_.EndRecord64.DirectorySize()) : -1;

  auto readCentral = [&](int64_t at) {
    return ReadRecordAt(stream, at, dir_.CentralHeader) == TCentralHeader::kSize;
  };
  auto isCentral = [&] { return IsCentralHeader(dir_.CentralHeader); };

  // An empty archive's directory is where its end record says, whatever can be read there.
  const int64_t empty = EndRecordCountsNoEntries(dir_) ? d : 0;
  if (!readCentral(d)) {
    if (form26) return 0;
    d = retry;
    if (!readCentral(d)) return empty;
  }
  bool found = false;
  if (isCentral()) {
    dir_.OffsetCorrection = 0;
    found = true;
  } else if (hasZip64 && readCentral(zip64Retry) && isCentral()) {
    // Offsets that leave out what comes before the archive: the Zip64 record lies where it was
    // found, and the directory its size before it.
    d = zip64Retry;
    dir_.OffsetCorrection = static_cast<uint32_t>(d - dir_.EndRecord64.DirectoryOffset());
    found = true;
  } else if (!form26) {
    d = retry;
    if (!readCentral(d)) return empty;
    if (isCentral()) {
      dir_.OffsetCorrection = static_cast<uint32_t>(d) - dir_.EndRecord.DirectoryOffset();
      found = true;
    } else {
      dir_.OffsetCorrection = 0;
    }
  }

  if (found) {
    dir_.FoundHeaders.Include(THeaderType::htCentral);
    const uint32_t localPos = dir_.CentralHeader.LocalHeaderOffset() + dir_.OffsetCorrection;
    if (ReadLocalHeader(stream, localPos, dir_.LocalHeader))
      dir_.FoundHeaders.Include(THeaderType::htLocal);
    return d;
  }

  // An end record that counts no entries in a directory of no bytes: the archive is empty, and
  // its directory is read as it is (it lists nothing), not looked for elsewhere.
  if (EndRecordCountsNoEntries(dir_)) return empty;

  // No central header: the first local header in the first four windows of the file. Blocks do
  // not overlap, so a signature across two blocks is not seen.
  for (int64_t k = 0; k < 4; ++k) {
    const int64_t m = ReadAt(stream, k * w, window.data(), w);
    if (m == 0) return k == 0 ? 0 : -1;
    for (int64_t j = 0; j + 4 <= m; ++j) {
      if (CheckSignature(Le32(window.data() + j), TSignatureKind::Local).type ==
          THeaderType::htLocal) {
        dir_.FoundHeaders = {THeaderType::htLocal};
        return k * w + j;
      }
    }
  }
  return -1;
}

}  // namespace velmaret
