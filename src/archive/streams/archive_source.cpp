/*
 * Carries the blocks read of a file from one stream to the next: Keep takes them out of a stream,
 * and either way of opening moves them on and resets this object.
 */
#include "archive/streams/archive_source.h"

#include <utility>

namespace velmaret {

std::unique_ptr<TFileStream32> TArchiveSource::Open(const std::string& fileName, uint32_t mode) {
  auto stream = std::make_unique<TFileStream32>(fileName, mode);
  if (stream->Identity().regular && stream->Identity() == identity_)
    stream->AdoptReadBlocks(std::move(blocks_));
  // Blocks of another file are dropped here too, and TakeAsCurrent lasts for one opening only.
  Forget();
  return stream;
}

std::unique_ptr<TFileStream32> TArchiveSource::OpenWhenNeeded(const std::string& fileName,
                                                              uint32_t mode) {
  auto stream =
      std::make_unique<TFileStream32>(fileName, mode, identity_, std::move(blocks_), current_);
  Forget();
  return stream;
}

void TArchiveSource::Keep(TFileStream32& stream) {
  identity_ = stream.Identity();
  blocks_ = stream.TakeReadBlocks();
}

}  // namespace velmaret
