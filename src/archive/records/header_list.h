#pragma once

#include <cstdint>
#include <vector>

#include "archive/records/zip_records.h"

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
  // Copies the record (and the header); false when it could not be stored.
  bool Add(const TEntryRecord& record, const TCentralHeader* header);
  int Count() const { return static_cast<int>(records_.size()); }
  const TEntryRecord& Record(int index) const { return records_[static_cast<size_t>(index)]; }
  // The stored central header, or null for an entry of the scan.
  const TCentralHeader* CentralHeader(int index) const;
  void Clear();

 private:
  std::vector<TEntryRecord> records_;
  std::vector<TCentralHeader> headers_;  // parallel to records_ when the directory was walked
};

}  // namespace velmaret
