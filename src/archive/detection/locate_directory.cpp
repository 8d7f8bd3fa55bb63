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

// What the end records tell of where the directory lies.
struct TEndRecordsFound {
  int64_t directory = 0;  // the first directory position
  int64_t retry = 0;      // where it lies when the 22-byte record's size is measured back from it
  // Where it lies when the Zip64 record's size is measured back from where that record was
  // found (-1 without one).
  int64_t zip64Retry = -1;
  bool form26 = false;  // the end record is the 26-byte form
};

// Takes the end record whose signature is at i of the n bytes of the window, which begins at
// windowStart of the file, and the Zip64 records before it.
TEndRecordsFound TakeEndRecords(TZipDirectoryState& dir, const std::vector<uint8_t>& window,
                                int64_t n, int64_t i, int64_t windowStart) {
  dir.FoundHeaders = {THeaderType::htEnding};
  // Masked records are used as read.
  dir.Locator.ClearSignature();
  dir.EndRecord64.ClearSignature();
  const bool hasLocator = i >= 20 && Le32(window.data() + i - 20) == kZip64LocatorSig;
  const bool hasZip64 = hasLocator && i >= 76 && Le32(window.data() + i - 76) == kZip64EndRecordSig;
  if (hasLocator) dir.FoundHeaders.Include(THeaderType::htLocator);
  if (hasZip64) dir.FoundHeaders.Include(THeaderType::htEnding64);
  const int64_t endPos = windowStart + i;
  const uint8_t second = window[static_cast<size_t>(i) + 1];
  TEndRecordsFound found;
  found.form26 = second == 0x5B || second == 0x5C;

  // Positions are unsigned in the records; a value beyond the signed range simply cannot be
  // read.
  if (found.form26) {
    // The 22-byte copy is not part of this form; clearing it keeps the previous file's values
    // from being read as this one's.
    dir.EndRecord.Clear();
    CopyRecord(dir.EndRecord26, window, n, i);
    found.directory = static_cast<int64_t>(dir.EndRecord26.DirectoryOffset());
  } else {
    CopyRecord(dir.EndRecord, window, n, i);
    if (hasLocator) CopyRecord(dir.Locator, window, n, i - 20);
    if (hasZip64) {
      CopyRecord(dir.EndRecord64, window, n, i - 76);
      found.directory =
          static_cast<int64_t>(dir.Locator.RecordOffset() - dir.EndRecord64.DirectorySize());
    } else {
      found.directory = endPos - static_cast<int64_t>(dir.EndRecord.DirectorySize());
    }
  }
  found.retry = endPos - static_cast<int64_t>(dir.EndRecord.DirectorySize());
  if (hasZip64)
    found.zip64Retry = endPos - 76 - static_cast<int64_t>(dir.EndRecord64.DirectorySize());
  return found;
}

enum class TCentralSearch { Unreadable, Found, NotFound };

// Reads the first central header where the end records say, or where the retry position says;
// d is set to where it was read. A header found at the retry position sets the offset
// correction.
TCentralSearch FindFirstCentralHeader(TStream32& stream, TZipDirectoryState& dir,
                                      const TEndRecordsFound& end, int64_t& d) {
  auto readCentral = [&](int64_t at) {
    return ReadRecordAt(stream, at, dir.CentralHeader) == TCentralHeader::kSize;
  };
  d = end.directory;
  if (!readCentral(d)) {
    if (end.form26) return TCentralSearch::Unreadable;
    d = end.retry;
    if (!readCentral(d)) return TCentralSearch::Unreadable;
  }
  if (IsCentralHeader(dir.CentralHeader)) {
    dir.OffsetCorrection = 0;
    return TCentralSearch::Found;
  }
  if (end.zip64Retry >= 0 && readCentral(end.zip64Retry) && IsCentralHeader(dir.CentralHeader)) {
    // Offsets that leave out what comes before the archive: the Zip64 record lies where it was
    // found, and the directory its size before it.
    d = end.zip64Retry;
    dir.OffsetCorrection = static_cast<uint32_t>(d - dir.EndRecord64.DirectoryOffset());
    return TCentralSearch::Found;
  }
  if (end.form26) return TCentralSearch::NotFound;
  d = end.retry;
  if (!readCentral(d)) return TCentralSearch::Unreadable;
  if (IsCentralHeader(dir.CentralHeader)) {
    dir.OffsetCorrection = static_cast<uint32_t>(d) - dir.EndRecord.DirectoryOffset();
    return TCentralSearch::Found;
  }
  dir.OffsetCorrection = 0;
  return TCentralSearch::NotFound;
}

// Without a central header: the first local header in the first four windows of w bytes of the
// file. Blocks do not overlap, so a signature across two blocks is not seen.
int64_t ScanForLocalHeader(TStream32& stream, TZipDirectoryState& dir, std::vector<uint8_t>& window,
                           int64_t w) {
  for (int64_t k = 0; k < 4; ++k) {
    const int64_t m = ReadAt(stream, k * w, window.data(), w);
    if (m == 0) return k == 0 ? 0 : -1;
    for (int64_t j = 0; j + 4 <= m; ++j) {
      if (CheckSignature(Le32(window.data() + j), TSignatureKind::Local).type ==
          THeaderType::htLocal) {
        dir.FoundHeaders = {THeaderType::htLocal};
        return k * w + j;
      }
    }
  }
  return -1;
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

  const TEndRecordsFound end = TakeEndRecords(dir_, window, n, i, windowStart);
  // An end record that counts no entries in a directory of no bytes: the archive is empty, and
  // its directory is read where the record says (it lists nothing), not looked for elsewhere.
  const int64_t empty = EndRecordCountsNoEntries(dir_) ? end.directory : 0;
  int64_t d = 0;
  switch (FindFirstCentralHeader(stream, dir_, end, d)) {
    case TCentralSearch::Unreadable:
      return end.form26 ? 0 : empty;
    case TCentralSearch::Found: {
      dir_.FoundHeaders.Include(THeaderType::htCentral);
      const uint32_t localPos = dir_.CentralHeader.LocalHeaderOffset() + dir_.OffsetCorrection;
      if (ReadLocalHeader(stream, localPos, dir_.LocalHeader))
        dir_.FoundHeaders.Include(THeaderType::htLocal);
      return d;
    }
    case TCentralSearch::NotFound:
      break;
  }
  if (EndRecordCountsNoEntries(dir_)) return empty;
  return ScanForLocalHeader(stream, dir_, window, w);
}

}  // namespace velmaret
