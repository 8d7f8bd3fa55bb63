#pragma once

#include <cstdint>
#include <memory>

#include "archive/streams/stream32.h"

struct inflate_state;

namespace velmaret {

// ISA-L's raw inflate, read straight from the archive stream: the fast decoder of deflated
// entries. It tells only whether the stream ended, failed or simply went on; what the entry's
// outcome is when it did not end cleanly is zlib's to decide (see InflateEntry).
class TIsalInflater {
 public:
  TIsalInflater();
  ~TIsalInflater();
  TIsalInflater(const TIsalInflater&) = delete;
  TIsalInflater& operator=(const TIsalInflater&) = delete;

  // Starts a new stream read from source's position, at most inputLimit bytes in all, in pieces
  // of up to inputSize bytes into input (not owned).
  void Start(TStream32& source, uint8_t* input, int64_t inputSize, int64_t inputLimit);
  // Decodes up to count bytes into buffer; returns the bytes produced. Fewer than count when the
  // stream ended, failed or ran out of input.
  int64_t Produce(uint8_t* buffer, int64_t count);
  // Leaves the source just after the last byte the decoder consumed.
  void GiveBack();

  bool Finished() const { return finished_; }  // the final block ended
  bool Failed() const { return failed_; }      // ISA-L found the data invalid

 private:
  std::unique_ptr<inflate_state> state_;
  TStream32* source_ = nullptr;
  uint8_t* input_ = nullptr;
  int64_t inputSize_ = 0;
  int64_t inputLeft_ = 0;       // bytes the stream may still read
  int64_t sourcePosition_ = 0;  // where the source stood after its last read
  bool finished_ = false;
  bool failed_ = false;
};

}  // namespace velmaret
