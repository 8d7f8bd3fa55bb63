// Listing the entries of a run: the central-directory walk and the local-header scan.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "archive/records/entry_spans.h"
#include "archive/records/record_reads.h"
#include "archive/selection/entry_selection.h"
#include "archive/streams/directory_window.h"
#include "archive/unzip/deferred_sizes.h"
#include "archive/unzip/un_zip.h"

namespace velmaret {

namespace {

constexpr int64_t kFindWindow = 32768;
// The most entries the walk makes room for in advance; a larger directory grows its list.
constexpr int64_t kMostReserved = int64_t{1} << 22;
// How many entries the walk lists before it makes room for all the directory holds.
constexpr int kReserveAfter = 1024;

// Adds an entry's size to the run total; the sizes a damaged directory claims may add up beyond
// what the total can hold, so it stops at its largest value.
void AddToTotal(int64_t& total, uint64_t size) {
  int64_t sum;
  if (size > static_cast<uint64_t>(INT64_MAX) ||
      __builtin_add_overflow(total, static_cast<int64_t>(size), &sum))
    sum = INT64_MAX;
  total = sum;
}

// Where the span of an entry whose local header at start has just been read ends: after its
// data, and after its data descriptor when one is really there.
uint64_t SpanEnd(TStream32& stream, const TLocalHeader& local, uint64_t start, uint64_t compressed,
                 uint64_t uncompressed) {
  const uint64_t dataEnd =
      start + TLocalHeader::kSize + local.NameLength() + local.ExtraLength() + compressed;
  if (!(local.Flags() & kDataDescriptorFlag) || dataEnd > static_cast<uint64_t>(INT64_MAX))
    return dataEnd;
  return dataEnd + static_cast<uint64_t>(DescriptorLengthAt(stream, static_cast<int64_t>(dataEnd),
                                                            compressed, uncompressed));
}

// The central headers one after another from pos, counted up to limit.
int64_t CountCentralHeaders(TDirectoryWindow& directory, int64_t pos, int64_t limit) {
  int64_t count = 0;
  while (count < limit) {
    int64_t available = 0;
    const uint8_t* bytes = directory.View(pos, TCentralHeader::kSize, available);
    if (available < static_cast<int64_t>(TCentralHeader::kSize) ||
        CheckSignature(Le32(bytes), TSignatureKind::Central).type != THeaderType::htCentral)
      break;
    ++count;
    pos += TCentralHeader::kSize + Le16(bytes + 28) + Le16(bytes + 30) + Le16(bytes + 32);
  }
  return count;
}

}  // namespace

bool TUnZip::NameRuledOut(const uint8_t* bytes, size_t count) {
  // The stored name ends with the same byte when that byte is ASCII other than "\\" (no code
  // page changes it) and no NUL cuts the name short.
  if (count == 0) return false;
  const auto last = static_cast<char>(bytes[count - 1]);
  if (static_cast<uint8_t>(last) >= 0x80 || last == '\\' || last == '\0') return false;
  return selection_.RulesOutLast(last, fileSpec_, recurseDirs_, excludeSpec_) &&
         !std::memchr(bytes, 0, count);
}

int64_t TUnZip::PassOverRuledOut(TDirectoryWindow& directory, int64_t& pos, int64_t& last) {
  int64_t passed = 0;
  if (!selection_.RulesOutByLast(fileSpec_, recurseDirs_, excludeSpec_)) return passed;
  for (;;) {
    int64_t available = 0;
    const uint8_t* header = directory.View(pos, TCentralHeader::kSize, available);
    if (available < static_cast<int64_t>(TCentralHeader::kSize) ||
        CheckSignature(Le32(header), TSignatureKind::Central).type != THeaderType::htCentral)
      break;
    const uint16_t nameLength = Le16(header + 28);
    const int64_t next =
        pos + TCentralHeader::kSize + nameLength + Le16(header + 30) + Le16(header + 32);
    // The view of the name may move the window: the header's fields are taken before.
    const uint8_t* name = directory.View(pos + TCentralHeader::kSize, nameLength, available);
    if (available < nameLength || !NameRuledOut(name, nameLength)) break;
    last = pos;
    pos = next;
    ++passed;
  }
  return passed;
}

bool TUnZip::EntrySelected(const std::string& name) {
  return selection_.Selected(name, fileSpec_, recurseDirs_, excludeSpec_, notifyExclude_);
}

void TUnZip::ListEntry(const TEntryRecord& record, const TCentralHeader* central,
                       uint32_t dosDateTime, uint16_t flags, uint64_t uncompressedSize) {
  // An entry left out would be an entry lost without a word: the listing ends instead.
  if (!headerList_->Add(record, central)) throw std::bad_alloc();
  const auto when = static_cast<int32_t>(dosDateTime);
  if (when > dir_.MaxDateTime) dir_.MaxDateTime = when;
  AddToTotal(counters_.TotalUncompressed, uncompressedSize);
  if (flags & kEncipheredFlag) {
    const TExtraFieldInfo& extra = dir_.Extra;
    if (!central) {
      // The scan knows the AES strength of the entry's own block; any other is traditional.
      const uint8_t strength = extra.HasAes() ? extra.AesStrength() : 0;
      dir_.EncryptionKind = strength != 0 ? strength : 4;
    } else if (extra.LastBlockId == kStrongEncryptionBlock) {
      dir_.EncryptionKind = static_cast<uint8_t>(extra.StrongEncryption[6] - 13);
    } else if (extra.LastBlockId == kAesBlock) {
      dir_.EncryptionKind = extra.AesStrength();
    } else if (dir_.EncryptionKind == 0) {
      dir_.EncryptionKind = 4;
    }
  }
}

uint32_t TUnZip::FindLocalHeader(TStream32& stream, uint64_t offset) {
  std::vector<uint8_t> window(kFindWindow);
  const auto from = static_cast<int64_t>(offset + 1);
  const int64_t n = ReadAt(stream, from, window.data(), kFindWindow);
  for (int64_t b = 0; b + 4 <= n; ++b) {
    if (CheckSignature(Le32(window.data() + b), TSignatureKind::Local).type != THeaderType::htLocal)
      continue;
    if (ReadLocalHeader(stream, from + b, dir_.LocalHeader)) return static_cast<uint32_t>(b + 1);
  }
  stream.Seek(static_cast<int64_t>(offset + TLocalHeader::kSize), soFromBeginning);
  return 0;
}

int64_t TUnZip::DirectoryStart(TDirectoryWindow& directory, int64_t expected) {
  const int64_t start = dir_.StartOffset;
  if (expected <= 0) return start;
  // The directory offset as the end record gives it, corrected as local-header offsets are (in
  // 32 bits when it is recorded in 32 bits).
  const bool zip64 = dir_.FoundHeaders.Contains(THeaderType::htEnding64);
  uint64_t offset = zip64
                        ? dir_.EndRecord64.DirectoryOffset() + dir_.OffsetCorrection
                        : (dir_.EndRecord.DirectoryOffset() + dir_.OffsetCorrection) & 0xFFFFFFFFu;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return start;
  const auto other = static_cast<int64_t>(offset);
  // A directory whose size is recorded short (or long) is found at the wrong place by the
  // end-of-archive search; its offset then names the right one.
  if (other == start || CountCentralHeaders(directory, start, expected) >= expected) return start;
  return CountCentralHeaders(directory, other, expected) >= expected ? other : start;
}

int TUnZip::ReadDirectory(TStream32& stream) {
  TClockPause pause(clock_);
  // The directory is read through a window of its own, its records in place; the local-header
  // checks go to the stream itself.
  TDirectoryWindow directory(stream);
  const bool multiVolume = IsMultiVolume(arcType_);
  TCentralHeader& central = dir_.CentralHeader;
  // The 46 bytes at pos into the central-header buffer, cleared first.
  auto readCentral = [&](int64_t pos) {
    int64_t available = 0;
    const uint8_t* bytes = directory.View(pos, TCentralHeader::kSize, available);
    if (available >= static_cast<int64_t>(TCentralHeader::kSize)) {
      std::memcpy(central.data(), bytes, TCentralHeader::kSize);
    } else {
      central.Clear();
      std::memcpy(central.data(), bytes, static_cast<size_t>(available));
    }
  };

  // One pass per disk of the directory. An archive that ends in the 26-byte form (whose search
  // leaves the 22-byte copy cleared) has one.
  int64_t passes = 1;
  if (CheckSignature(dir_.EndRecord.Signature(), TSignatureKind::End).type == THeaderType::htEnding)
    passes = static_cast<int64_t>(dir_.EndRecord.ThisDisk()) - dir_.EndRecord.DirectoryDisk() + 1;
  // A single file whose end record puts the directory on a later disk than its own: the disk
  // numbers are wrong, not the offsets, which are read as they are.
  if (passes < 1 && !multiVolume) passes = 1;

  const uint32_t lastVolume = static_cast<uint32_t>(dir_.EndRecord.ThisDisk()) + 1;
  // How many central headers the end record counts: known for one pass of a 22-byte end record
  // (with its Zip64 record, when there is one).
  const bool countKnown =
      passes == 1 && !multiVolume &&
      CheckSignature(dir_.EndRecord.Signature(), TSignatureKind::End).type == THeaderType::htEnding;
  int64_t expected = -1;
  if (countKnown) {
    const uint64_t total = dir_.FoundHeaders.Contains(THeaderType::htEnding64)
                               ? dir_.EndRecord64.TotalEntries()
                               : dir_.EndRecord.TotalEntries();
    expected = static_cast<int64_t>(std::min<uint64_t>(total, INT64_MAX));
  }
  int64_t walked = 0;           // central headers walked, selected or not
  int64_t lastWalked = -1;      // where the last central header walked begins
  int64_t lastPassedOver = -1;  // where the last one passed over unconverted begins
  TEntrySpans spans;
  uint32_t delta = 0;
  int64_t headerPos = DirectoryStart(directory, expected);
  // Room for the entries the end record counts, as far as the rest of the file can hold their
  // central headers (a count that lies costs nothing), made once the walk has listed enough of
  // them to show that many are selected: a run that takes one entry of many reserves nothing.
  int64_t toReserve = 0;
  if (expected > kReserveAfter) {
    const int64_t room = std::min<int64_t>(
        (std::max<int64_t>(stream.Size() - headerPos, 0)) / TCentralHeader::kSize, kMostReserved);
    toReserve = std::min(expected, room);
  }
  for (int64_t pass = 0; pass < passes && headerPos >= 0; ++pass) {
    readCentral(headerPos);
    int index = 0;
    while (IsCentralHeader(central)) {
      if (cancel_) break;
      // Headers whose names selection rules out by their last byte are passed over straight
      // from the window; nothing of them is taken (the walk's last header is, below).
      if (const int64_t passed = PassOverRuledOut(directory, headerPos, lastWalked)) {
        walked += passed;
        index += static_cast<int>(passed);
        lastPassedOver = lastWalked;
        readCentral(headerPos);
        continue;
      }
      lastWalked = headerPos;
      // The name and the extra field, as far as the archive has them.
      const uint16_t nameLength = central.NameLength();
      const uint16_t extraLength = central.ExtraLength();
      int64_t available = 0;
      const uint8_t* bytes =
          directory.View(headerPos + TCentralHeader::kSize, nameLength + extraLength, available);
      const auto nameBytes = static_cast<size_t>(std::min<int64_t>(available, nameLength));
      const auto extraBytes = static_cast<size_t>(available) - nameBytes;
      TakeEntryName(bytes, nameBytes, central.Flags(), dir_.StoredName);
      TakeExtraField(bytes + nameBytes, std::min<size_t>(extraBytes, extraLength), extraLength,
                     TExtraFieldMode::Central);

      if (EntrySelected(dir_.StoredName)) {
        TEntryRecord record;
        record.ExternalAttr = central.ExternalAttr();
        record.DiskNumber = central.DiskNumber() + (arcType_ == TArcType::atZipDS ? 1u : 0u);
        // Offsets recorded in 32 bits are corrected in 32 bits, as the directory records them.
        uint64_t recorded = Join(dir_.Extra.OffsetHigh, central.LocalHeaderOffset());
        uint64_t offset = recorded + dir_.OffsetCorrection + delta;
        if (dir_.Extra.OffsetHigh == 0) offset &= 0xFFFFFFFFu;
        record.LocalHeaderOffset = offset;
        record.SizesKnown = true;
        record.Crc32 = central.Crc32();
        record.CompressedSize = Join(dir_.Extra.CompressedHigh, central.CompressedSize());
        record.UncompressedSize = Join(dir_.Extra.UncompressedHigh, central.UncompressedSize());
        record.NamePosition = headerPos + TCentralHeader::kSize;
        record.NameLength = central.NameLength();
        record.NameFlags = central.Flags();

        bool good = true;
        if (arcType_ == TArcType::atZipMV && record.DiskNumber + 1 != lastVolume) {
          // Only the volume that was assigned, the last one, can be read: an entry that starts
          // in another is reported and left out, and the entries of the last volume still come.
          ReportError(dir_.StoredName, "", currentVolumeName_, kNotAccessible);
          selection_.ListsMayHaveChanged();  // the OnError handler may have set them
          good = false;
        } else if (!multiVolume) {
          good = ReadLocalHeader(stream, static_cast<int64_t>(record.LocalHeaderOffset),
                                 dir_.LocalHeader);
          if (!good && index == 0) {
            delta = FindLocalHeader(stream, record.LocalHeaderOffset);
            if (delta != 0) {
              good = true;
              record.LocalHeaderOffset += delta;
            }
          }
          if (delta != 0) central.SetLocalHeaderOffset(central.LocalHeaderOffset() + delta);
          // An entry that shares bytes with one listed before it (entries stacked on one local
          // header, or reaching into one another's data) is left out like a missing header.
          good = good && spans.Take(record.LocalHeaderOffset,
                                    SpanEnd(stream, dir_.LocalHeader, record.LocalHeaderOffset,
                                            record.CompressedSize, record.UncompressedSize));
          if (!good) {
            ReportError(dir_.StoredName, "", currentVolumeName_, kBadLocalHeaderOffset);
            selection_.ListsMayHaveChanged();
          }
        }

        if (good) {
          ListEntry(record, &central, central.DosDateTime(), central.Flags(),
                    record.UncompressedSize);
          if (headerList_->Count() == kReserveAfter && toReserve > kReserveAfter) {
            headerList_->Reserve(toReserve, true);
            spans.Reserve(toReserve);
          }
        }
      }
      ++walked;
      if (cancel_) break;
      headerPos += TCentralHeader::kSize + central.NameLength() + central.ExtraLength() +
                   central.CommentLength();
      readCentral(headerPos);
      ++index;
    }
    // A later pass starts right after the 46 bytes that ended this one.
    headerPos += TCentralHeader::kSize;
    if (cancel_) break;
  }
  if (lastWalked >= 0 && lastWalked == lastPassedOver) {
    // The stored name and what the extra field told stand as the walk's last header left them,
    // as if every header had been taken whole; the header buffer keeps the bytes that ended it.
    const TCentralHeader ended = central;
    readCentral(lastWalked);
    int64_t available = 0;
    const uint8_t* bytes = directory.View(lastWalked + TCentralHeader::kSize,
                                          central.NameLength() + central.ExtraLength(), available);
    const auto nameBytes = static_cast<size_t>(std::min<int64_t>(available, central.NameLength()));
    TakeEntryName(bytes, nameBytes, central.Flags(), dir_.StoredName);
    TakeExtraField(
        bytes + nameBytes,
        std::min<size_t>(static_cast<size_t>(available) - nameBytes, central.ExtraLength()),
        central.ExtraLength(), TExtraFieldMode::Central);
    central = ended;
  }
  if (expected > walked && !cancel_) entriesNotFound_ = expected - walked;
  holdsNoEntries_ = expected == 0 && walked == 0;
  return headerList_->Count();
}

int TUnZip::ScanLocalHeaders(TStream32& stream) {
  TClockPause pause(clock_);
  if (OnCorruptZipHeader) {
    bool cancelScan = true;
    OnCorruptZipHeader(this, dir_.FoundHeaders, cancelScan);
    if (cancelScan) return 0;
  }
  TLocalHeader& local = dir_.LocalHeader;
  int64_t pos = dir_.StartOffset;
  int64_t got = ReadRecordAt(stream, pos, local);
  if (got >= 4 && local.Signature() == kSpanningMarkerSig) {
    pos += 4;
    got = ReadRecordAt(stream, pos, local);
  }
  while (got == TLocalHeader::kSize && IsLocalHeader(local)) {
    if (cancel_) break;
    int64_t next = 0;
    if (!AddScannedEntry(stream, pos, next)) break;
    pos = next;
    got = ReadRecordAt(stream, pos, local);
  }
  return headerList_->Count();
}

bool TUnZip::AddScannedEntry(TStream32& stream, int64_t pos, int64_t& next) {
  TLocalHeader& local = dir_.LocalHeader;
  ReadEntryName(stream, local.NameLength(), entryName_);
  ReadExtraField(stream, local.ExtraLength(), TExtraFieldMode::Local);
  ConvertEntryName(entryName_, local.Flags(), dir_.StoredName);
  TEntryRecord record;
  record.ExternalAttr = 0;
  record.DiskNumber = 1;
  record.LocalHeaderOffset = static_cast<uint64_t>(pos);
  uint64_t compressed = Join(dir_.Extra.CompressedHigh, local.CompressedSize());
  uint64_t uncompressed = Join(dir_.Extra.UncompressedHigh, local.UncompressedSize());
  const int64_t dataStart = pos + TLocalHeader::kSize + local.NameLength() + local.ExtraLength();
  next = dataStart + static_cast<int64_t>(compressed);
  // Sizes deferred to a data descriptor: the descriptor after the data tells them, and the next
  // header follows it. Without one the scan ends after this entry.
  TDeferredSizes deferred;
  if ((local.Flags() & kDataDescriptorFlag) &&
      FindDeferredSizes(stream, dataStart, local.Method(), compressed, uncompressed, deferred)) {
    record.SizesKnown = true;
    record.Crc32 = deferred.Crc32;
    record.CompressedSize = compressed = deferred.CompressedSize;
    record.UncompressedSize = uncompressed = deferred.UncompressedSize;
    next = deferred.Next;
  }
  record.NamePosition = pos + TLocalHeader::kSize;
  record.NameLength = local.NameLength();
  record.NameFlags = local.Flags();
  if (!dir_.StoredName.empty() && EntrySelected(dir_.StoredName))
    ListEntry(record, nullptr, local.DosDateTime(), local.Flags(), uncompressed);
  return true;
}

}  // namespace velmaret
