#include "archive/decoders/isal_inflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

namespace velmaret {

TIsalInflater::TIsalInflater() : state_(std::make_unique<inflate_state>()) {}

TIsalInflater::~TIsalInflater() = default;

void TIsalInflater::Start(TStream32& source, uint8_t* input, int64_t inputSize,
                          int64_t inputLimit) {
  isal_inflate_init(state_.get());
  state_->crc_flag = ISAL_DEFLATE;  // raw data; the CRC is taken as the bytes are written
  state_->hist_bits = 0;            // the whole 32 KiB window
  source_ = &source;
  input_ = input;
  inputSize_ = inputSize;
  inputLeft_ = std::max<int64_t>(inputLimit, 0);
  sourcePosition_ = source.Position();
  finished_ = false;
  failed_ = false;
}

int64_t TIsalInflater::Produce(uint8_t* buffer, int64_t count) {
  inflate_state& s = *state_;
  const auto want =
      static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max()));
  s.next_out = buffer;
  s.avail_out = want;
  if (source_->Position() != sourcePosition_) source_->Seek(sourcePosition_, soFromBeginning);
  while (s.avail_out > 0 && !finished_ && !failed_) {
    if (s.avail_in == 0 && inputLeft_ > 0) {
      int64_t n = source_->Read(input_, std::min(inputSize_, inputLeft_));
      if (n < 0) n = 0;
      inputLeft_ = n > 0 ? inputLeft_ - n : 0;
      sourcePosition_ = source_->Position();
      s.next_in = input_;
      s.avail_in = static_cast<uint32_t>(n);
    }
    const uint32_t outBefore = s.avail_out;
    const uint32_t inBefore = s.avail_in;
    if (isal_inflate(&s) < 0) failed_ = true;
    if (s.block_state == ISAL_BLOCK_FINISH) finished_ = true;
    // With no input left, a call that neither consumed nor produced anything is the last.
    if (inputLeft_ == 0 && s.avail_in == inBefore && s.avail_out == outBefore) break;
  }
  return static_cast<int64_t>(want - s.avail_out);
}

void TIsalInflater::GiveBack() {
  if (!source_) return;
  // Whole bytes still in the bit buffer, and input held back near its end, were read but not
  // consumed, like the input left over.
  const inflate_state& s = *state_;
  const int64_t unused = static_cast<int64_t>(s.avail_in) + std::max(s.read_in_length, 0) / 8 +
                         std::max<int64_t>(s.tmp_in_size, 0);
  const int64_t end = sourcePosition_ - unused;
  if (source_->Position() != end) source_->Seek(end, soFromBeginning);
  source_ = nullptr;
}

}  // namespace velmaret
