#pragma once

#include <cstdint>
#include <vector>

#include "archive/records/zip_records.h"
#include "platform/large_allocator.h"

namespace velmaret {

// One entry listed for extraction.
struct TEntryRecord {
  uint32_t ExternalAttr = 0;       // from the central header; 0 in the local-header scan
  uint32_t DiskNumber = 0;         // disk where the entry starts; 1 in the local-header scan
  uint64_t LocalHeaderOffset = 0;  // position of the local header, corrections applied
  // The entry's CRC and full sizes when they are known apart from its local header: from the
  // central header (high parts included), or from the data descriptor the scan found after an
  // entry whose local header defers them.
  bool SizesKnown = false;
  uint32_t Crc32 = 0;
  uint64_t CompressedSize = 0;
  uint64_t UncompressedSize = 0;
  // Where the name that selection saw was read (in the central header, or in the local header
  // in the scan), and the flags of that header, which tell how the name is encoded: a report
  // can name an entry whose local header is gone.
  int64_t NamePosition = -1;
  uint16_t NameLength = 0;
  uint16_t NameFlags = 0;
};

// The entries of one run, in directory order (file order in the scan), each with a copy of its
// central header when the directory was walked.
class TUnBaseHeaderObj {
 public:
  // Copies the record (and the header); false when it could not be stored. A record listed with
  // its central header was made from it: its attributes, CRC, name length and flags and the low 32
  // bits of its sizes are the header's, and its sizes fit in 48 bits. Such an entry is kept as the
  // header and what the header does not hold, which a directory of many entries needs.
  bool Add(const TEntryRecord& record, const TCentralHeader* header);
  // Makes room for count entries in advance, when a directory tells how many it holds (a count
  // too large to hold is left to Add).
  void Reserve(int64_t count, bool withHeaders);
  int Count() const { return static_cast<int>(withHeaders_ ? listed_.size() : records_.size()); }
  // The record of the entry at index, written into record field by field (no whole record is
  // made and copied: the extraction pass asks for every entry's).
  void RecordInto(int index, TEntryRecord& record) const;
  // The stored central header, or null for an entry of the scan.
  const TCentralHeader* CentralHeader(int index) const;
  void Clear();

 private:
  // What a listed directory entry holds beside its central header.
  struct TListed {
    TCentralHeader header;
    uint16_t compressedHigh;
    uint16_t uncompressedHigh;
    uint32_t diskNumber;
    uint64_t localHeaderOffset;
    int64_t namePosition;
  };
  bool withHeaders_ = false;
  std::vector<TEntryRecord, TLargeAllocator<TEntryRecord>> records_;  // the entries of the scan
  std::vector<TListed, TLargeAllocator<TListed>> listed_;  // the entries of a directory walk
};

}  // namespace velmaret
