#include "archive/records/header_list.h"

#include <new>

namespace velmaret {

bool TUnBaseHeaderObj::Add(const TEntryRecord& record, const TCentralHeader* header) {
  try {
    // A list holds either scan entries (no headers) or directory entries (one header each).
    if (header) {
      withHeaders_ = true;
      listed_.push_back({*header, static_cast<uint16_t>(record.CompressedSize >> 32),
                         static_cast<uint16_t>(record.UncompressedSize >> 32), record.DiskNumber,
                         record.LocalHeaderOffset, record.NamePosition});
    } else {
      records_.push_back(record);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TUnBaseHeaderObj::Reserve(int64_t count, bool withHeaders) {
  try {
    if (withHeaders)
      listed_.reserve(static_cast<size_t>(count));
    else
      records_.reserve(static_cast<size_t>(count));
  } catch (const std::exception&) {
    // Add grows the list as it goes.
  }
}

void TUnBaseHeaderObj::RecordInto(int index, TEntryRecord& record) const {
  const auto i = static_cast<size_t>(index);
  if (!withHeaders_) {
    record = records_[i];
    return;
  }
  const TListed& listed = listed_[i];
  record.ExternalAttr = listed.header.ExternalAttr();
  record.DiskNumber = listed.diskNumber;
  record.LocalHeaderOffset = listed.localHeaderOffset;
  record.SizesKnown = true;
  record.Crc32 = listed.header.Crc32();
  record.CompressedSize = Join(listed.compressedHigh, listed.header.CompressedSize());
  record.UncompressedSize = Join(listed.uncompressedHigh, listed.header.UncompressedSize());
  record.NamePosition = listed.namePosition;
  record.NameLength = listed.header.NameLength();
  record.NameFlags = listed.header.Flags();
}

const TCentralHeader* TUnBaseHeaderObj::CentralHeader(int index) const {
  const auto i = static_cast<size_t>(index);
  return withHeaders_ && i < listed_.size() ? &listed_[i].header : nullptr;
}

void TUnBaseHeaderObj::Clear() {
  withHeaders_ = false;
  records_.clear();
  records_.shrink_to_fit();
  listed_.clear();
  listed_.shrink_to_fit();
}

}  // namespace velmaret
