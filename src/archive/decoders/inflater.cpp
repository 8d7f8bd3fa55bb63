#include "archive/decoders/inflater.h"

#include <algorithm>

#include "archive/decoders/isal_inflater.h"

namespace velmaret {

TInflater::TInflater() : input_(new uint8_t[kInputBufferSize]) {}

TInflater::~TInflater() { End(); }

int TInflater::Start(int windowBits) {
  stream_.next_in = input_.get();
  stream_.avail_in = 0;
  int status;
  if (initialised_) {
    status = inflateReset2(&stream_, windowBits);
    // Bits the stream cannot take leave it as it was: a new initialisation tells the same
    // failure an initialisation from nothing would.
    if (status != Z_OK) {
      End();
      status = inflateInit2(&stream_, windowBits);
    }
  } else {
    status = inflateInit2(&stream_, windowBits);
  }
  initialised_ = status == Z_OK;
  return status;
}

void TInflater::End() {
  if (initialised_) inflateEnd(&stream_);
  initialised_ = false;
  stream_ = z_stream{};
}

uint8_t* TInflater::Output(int64_t size) {
  if (size > outputSize_) {
    output_.reset(new uint8_t[static_cast<size_t>(std::max<int64_t>(size, 1))]);
    outputSize_ = std::max<int64_t>(size, 1);
  }
  return output_.get();
}

}  // namespace velmaret

namespace velmaret {

TIsalInflater& TInflater::Fast() {
  if (!fast_) fast_ = std::make_unique<TIsalInflater>();
  return *fast_;
}

}  // namespace velmaret
