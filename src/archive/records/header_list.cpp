#include "archive/records/header_list.h"

#include <new>

namespace velmaret {

bool TUnBaseHeaderObj::Add(const TEntryRecord& record, const TCentralHeader* header) {
  try {
    // A list holds either scan entries (no headers) or directory entries (one header each).
    if (header) headers_.push_back(*header);
    try {
      records_.push_back(record);
    } catch (...) {
      if (header) headers_.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

const TCentralHeader* TUnBaseHeaderObj::CentralHeader(int index) const {
  size_t i = static_cast<size_t>(index);
  return headers_.size() == records_.size() && i < headers_.size() ? &headers_[i] : nullptr;
}

void TUnBaseHeaderObj::Clear() {
  records_.clear();
  records_.shrink_to_fit();
  headers_.clear();
  headers_.shrink_to_fit();
}

}  // namespace velmaret
