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

// The central header at pos in the directory, when all 46 bytes of one are there.
bool CentralHeaderAt(TDirectoryWindow& directory, int64_t pos, TCentralHeaderView& header) {
  int64_t available = 0;
  header.bytes = directory.View(pos, TCentralHeaderView::kSize, available);
  return available >= static_cast<int64_t>(TCentralHeaderView::kSize) && IsCentralHeader(header);
}

// The central headers one after another from pos, counted up to limit.
int64_t CountCentralHeaders(TDirectoryWindow& directory, int64_t pos, int64_t limit) {
  int64_t count = 0;
  TCentralHeaderView header;
  while (count < limit && CentralHeaderAt(directory, pos, header)) {
    ++count;
    pos += header.TotalLength();
  }
  return count;
}

}  // namespace

bool TUnZip::NameRuledOut(const uint8_t* bytes, size_t count) {
  // The stored name ends with the same byte when that byte is ASCII other than "\\" (no code
  // page changes it) and no NUL cuts the name short.
  if (count == 0) return false;
  const auto last = static_cast<char>(bytes[count - 1]);
  if (static_cast<uint8_t>(last) < 0x80 && last != '\\' && last != '\0' &&
      selection_.RulesOutNamesEndingIn(last, fileSpec_, recurseDirs_, excludeSpec_) &&
      !std::memchr(bytes, 0, count))
    return true;
  // Names selected one by one (a suite's class files) are ruled out by their file-name part.
  return selection_.RulesOutByFilePart(
      std::string_view(reinterpret_cast<const char*>(bytes), count), fileSpec_, excludeSpec_);
}

int64_t TUnZip::PassOverRuledOut(TDirectoryWindow& directory, int64_t& pos, int64_t& last) {
  int64_t passed = 0;
  if (!selection_.CanRuleOutByLastByte(fileSpec_, recurseDirs_, excludeSpec_) &&
      !selection_.CanRuleOutByFilePart(fileSpec_, excludeSpec_))
    return passed;
  TCentralHeaderView header;
  while (CentralHeaderAt(directory, pos, header)) {
    const uint16_t nameLength = header.NameLength();
    const int64_t next = pos + header.TotalLength();
    // The view of the name may move the window: the header's fields are taken before.
    int64_t available = 0;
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

// The state of one walk of the central directory.
struct TUnZip::TDirectoryWalk {
  explicit TDirectoryWalk(TStream32& source) : stream(source), directory(source) {}
  TStream32& stream;
  // The directory is read through a window of its own, its records in place; the local-header
  // checks go to the stream itself.
  TDirectoryWindow directory;
  int64_t expected = -1;        // central headers the end record counts (-1: unknown)
  int64_t toReserve = 0;        // entries to make room for once kReserveAfter are listed
  int64_t headerPos = 0;        // where the central header being walked begins
  int64_t walked = 0;           // central headers walked, selected or not
  int64_t lastWalked = -1;      // where the last central header walked begins
  int64_t lastPassedOver = -1;  // where the last one passed over unconverted begins
  uint32_t delta = 0;           // how far the local headers lie beyond their recorded offsets
  TEntrySpans spans;            // what the entries listed so far take of the archive
  // The archive's file, when the file specs select names one by one (a JAR's manifest): the few
  // entries selected are each read on their own, not with the blocks around them.
  THandleStream32* fewSelected = nullptr;
};

void TUnZip::ReadCentralHeader(TDirectoryWalk& walk, int64_t pos) {
  TCentralHeader& central = dir_.CentralHeader;
  int64_t available = 0;
  const uint8_t* bytes = walk.directory.View(pos, TCentralHeader::kSize, available);
  if (available >= static_cast<int64_t>(TCentralHeader::kSize)) {
    std::memcpy(central.data(), bytes, TCentralHeader::kSize);
  } else {
    central.Clear();
    std::memcpy(central.data(), bytes, static_cast<size_t>(available));
  }
}

void TUnZip::TakeCentralNameAndExtra(TDirectoryWalk& walk, int64_t pos) {
  const TCentralHeader& central = dir_.CentralHeader;
  const uint16_t nameLength = central.NameLength();
  const uint16_t extraLength = central.ExtraLength();
  int64_t available = 0;
  const uint8_t* bytes =
      walk.directory.View(pos + TCentralHeader::kSize, nameLength + extraLength, available);
  const auto nameBytes = static_cast<size_t>(std::min<int64_t>(available, nameLength));
  const auto extraBytes = static_cast<size_t>(available) - nameBytes;
  TakeEntryName(bytes, nameBytes, central.Flags(), dir_.StoredName);
  TakeExtraField(bytes + nameBytes, std::min<size_t>(extraBytes, extraLength), extraLength,
                 TExtraFieldMode::Central);
}

int64_t TUnZip::DirectoryPasses() const {
  // One pass per disk of the directory. An archive that ends in the 26-byte form (whose search
  // leaves the 22-byte copy cleared) has one.
  if (CheckSignature(dir_.EndRecord.Signature(), TSignatureKind::End).type != THeaderType::htEnding)
    return 1;
  const int64_t passes =
      static_cast<int64_t>(dir_.EndRecord.ThisDisk()) - dir_.EndRecord.DirectoryDisk() + 1;
  // A single file whose end record puts the directory on a later disk than its own: the disk
  // numbers are wrong, not the offsets, which are read as they are.
  return passes < 1 && !IsMultiVolume(arcType_) ? 1 : passes;
}

int64_t TUnZip::ExpectedCentralHeaders(int64_t passes) const {
  // Known for one pass of a 22-byte end record (with its Zip64 record, when there is one).
  if (passes != 1 || IsMultiVolume(arcType_) ||
      CheckSignature(dir_.EndRecord.Signature(), TSignatureKind::End).type != THeaderType::htEnding)
    return -1;
  const uint64_t total = dir_.FoundHeaders.Contains(THeaderType::htEnding64)
                             ? dir_.EndRecord64.TotalEntries()
                             : dir_.EndRecord.TotalEntries();
  return static_cast<int64_t>(std::min<uint64_t>(total, INT64_MAX));
}

int TUnZip::ReadDirectory(TStream32& stream) {
  TClockPause pause(clock_);
  TDirectoryWalk walk(stream);
  if (selection_.CanRuleOutByLastByte(fileSpec_, recurseDirs_, excludeSpec_))
    walk.fewSelected = dynamic_cast<THandleStream32*>(&stream);
  const int64_t passes = DirectoryPasses();
  walk.expected = ExpectedCentralHeaders(passes);
  walk.headerPos = DirectoryStart(walk.directory, walk.expected);
  // Room for the entries the end record counts, as far as the rest of the file can hold their
  // central headers (a count that lies costs nothing), made once the walk has listed enough of
  // them to show that many are selected: a run that takes one entry of many reserves nothing.
  if (walk.expected > kReserveAfter) {
    const int64_t room = std::min<int64_t>(
        std::max<int64_t>(stream.Size() - walk.headerPos, 0) / TCentralHeader::kSize,
        kMostReserved);
    walk.toReserve = std::min(walk.expected, room);
  }
  for (int64_t pass = 0; pass < passes && walk.headerPos >= 0; ++pass) {
    WalkDirectoryPass(walk);
    // A later pass starts right after the 46 bytes that ended this one.
    walk.headerPos += TCentralHeader::kSize;
    if (cancel_) break;
  }
  if (walk.lastWalked >= 0 && walk.lastWalked == walk.lastPassedOver) RestoreLastHeader(walk);
  if (walk.expected > walk.walked && !cancel_) entriesNotFound_ = walk.expected - walk.walked;
  holdsNoEntries_ = walk.expected == 0 && walk.walked == 0;
  return headerList_->Count();
}

void TUnZip::WalkDirectoryPass(TDirectoryWalk& walk) {
  const TCentralHeader& central = dir_.CentralHeader;
  ReadCentralHeader(walk, walk.headerPos);
  int index = 0;  // the header's place in this pass
  while (IsCentralHeader(central) && !cancel_) {
    // Headers whose names selection rules out by their last byte or file-name part are passed
    // over straight from the window; nothing of them is taken (the walk's last header is, by
    // RestoreLastHeader).
    if (const int64_t passed = PassOverRuledOut(walk.directory, walk.headerPos, walk.lastWalked)) {
      walk.walked += passed;
      index += static_cast<int>(passed);
      walk.lastPassedOver = walk.lastWalked;
      ReadCentralHeader(walk, walk.headerPos);
      continue;
    }
    walk.lastWalked = walk.headerPos;
    TakeCentralNameAndExtra(walk, walk.headerPos);
    if (EntrySelected(dir_.StoredName)) ListCentralEntry(walk, index);
    ++walk.walked;
    if (cancel_) break;
    walk.headerPos += central.TotalLength();
    ReadCentralHeader(walk, walk.headerPos);
    ++index;
  }
}

TEntryRecord TUnZip::CentralRecord(const TDirectoryWalk& walk) const {
  const TCentralHeader& central = dir_.CentralHeader;
  TEntryRecord record;
  record.ExternalAttr = central.ExternalAttr();
  record.DiskNumber = central.DiskNumber() + (arcType_ == TArcType::atZipDS ? 1u : 0u);
  // Offsets recorded in 32 bits are corrected in 32 bits, as the directory records them.
  const uint64_t recorded = Join(dir_.Extra.OffsetHigh, central.LocalHeaderOffset());
  uint64_t offset = recorded + dir_.OffsetCorrection + walk.delta;
  if (dir_.Extra.OffsetHigh == 0) offset &= 0xFFFFFFFFu;
  record.LocalHeaderOffset = offset;
  record.SizesKnown = true;
  record.Crc32 = central.Crc32();
  record.CompressedSize = Join(dir_.Extra.CompressedHigh, central.CompressedSize());
  record.UncompressedSize = Join(dir_.Extra.UncompressedHigh, central.UncompressedSize());
  record.NamePosition = walk.headerPos + TCentralHeader::kSize;
  record.NameLength = central.NameLength();
  record.NameFlags = central.Flags();
  return record;
}

bool TUnZip::LocalHeaderFound(TDirectoryWalk& walk, TEntryRecord& record, int index) {
  TCentralHeader& central = dir_.CentralHeader;
  // An entry read on its own: its local header, name, extra field and data, with room for a
  // local extra field longer than the directory's.
  if (walk.fewSelected)
    walk.fewSelected->ExpectRead(
        static_cast<int64_t>(record.LocalHeaderOffset),
        static_cast<int64_t>(TLocalHeader::kSize + central.NameLength() + central.ExtraLength() +
                             64 + std::min<uint64_t>(record.CompressedSize, 1 << 20)));
  bool found = ReadLocalHeader(walk.stream, static_cast<int64_t>(record.LocalHeaderOffset),
                               dir_.LocalHeader);
  // Where the first entry of a pass has no local header, the headers may all lie a little
  // further on: the distance found moves every offset of the pass.
  if (!found && index == 0) {
    walk.delta = FindLocalHeader(walk.stream, record.LocalHeaderOffset);
    if (walk.delta != 0) {
      found = true;
      record.LocalHeaderOffset += walk.delta;
    }
  }
  if (walk.delta != 0) central.SetLocalHeaderOffset(central.LocalHeaderOffset() + walk.delta);
  // An entry that shares bytes with one listed before it (entries stacked on one local header,
  // or reaching into one another's data) is left out like a missing header.
  return found && walk.spans.Take(record.LocalHeaderOffset,
                                  SpanEnd(walk.stream, dir_.LocalHeader, record.LocalHeaderOffset,
                                          record.CompressedSize, record.UncompressedSize));
}

bool TUnZip::CentralEntryReadable(TDirectoryWalk& walk, TEntryRecord& record, int index) {
  const uint32_t lastVolume = static_cast<uint32_t>(dir_.EndRecord.ThisDisk()) + 1;
  if (arcType_ == TArcType::atZipMV && record.DiskNumber + 1 != lastVolume) {
    // Only the volume that was assigned, the last one, can be read: an entry that starts in
    // another is reported and left out, and the entries of the last volume still come.
    ReportError(dir_.StoredName, "", currentVolumeName_, kNotAccessible);
    return false;
  }
  if (IsMultiVolume(arcType_)) return true;
  if (LocalHeaderFound(walk, record, index)) return true;
  ReportError(dir_.StoredName, "", currentVolumeName_, kBadLocalHeaderOffset);
  return false;
}

void TUnZip::ListCentralEntry(TDirectoryWalk& walk, int index) {
  const TCentralHeader& central = dir_.CentralHeader;
  TEntryRecord record = CentralRecord(walk);
  if (!CentralEntryReadable(walk, record, index)) return;
  ListEntry(record, &central, central.DosDateTime(), central.Flags(), record.UncompressedSize);
  if (headerList_->Count() == kReserveAfter && walk.toReserve > kReserveAfter) {
    headerList_->Reserve(walk.toReserve, true);
    walk.spans.Reserve(walk.toReserve);
  }
}

void TUnZip::RestoreLastHeader(TDirectoryWalk& walk) {
  // The stored name and what the extra field told stand as the walk's last header left them, as
  // if every header had been taken whole; the header buffer keeps the bytes that ended the walk.
  const TCentralHeader ended = dir_.CentralHeader;
  ReadCentralHeader(walk, walk.lastWalked);
  TakeCentralNameAndExtra(walk, walk.lastWalked);
  dir_.CentralHeader = ended;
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
  const size_t nameBytes = ReadNameAndExtraField(stream, local.NameLength(), local.ExtraLength(),
                                                 TExtraFieldMode::Local);
  TakeEntryName(headerBytes_.data(), nameBytes, local.Flags(), dir_.StoredName);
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
