#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>

namespace velmaret {

class TIsalInflater;

// zlib's raw inflater with its input buffer and an output buffer, kept by the component for the
// entries of one run. Every entry starts it afresh: a reset stream is a new stream to zlib, and
// its state and window are not freed and allocated again for each of the many small entries of
// a JAR.
class TInflater {
 public:
  static constexpr int64_t kInputBufferSize = 131070;

  TInflater();
  ~TInflater();
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Starts a new stream with windowBits (see inflateInit2); the status of its initialisation.
  int Start(int windowBits);
  // Ends the stream and frees zlib's state; Start initialises it again.
  void End();

  z_stream& Stream() { return stream_; }
  uint8_t* Input() { return input_.get(); }
  // An output buffer of at least size bytes (not cleared), kept for the following entries.
  uint8_t* Output(int64_t size);
  // ISA-L's inflater, made when first asked for and kept like zlib's.
  TIsalInflater& Fast();

 private:
  z_stream stream_{};
  std::unique_ptr<uint8_t[]> input_;
  std::unique_ptr<uint8_t[]> output_;
  int64_t outputSize_ = 0;
  std::unique_ptr<TIsalInflater> fast_;
  bool initialised_ = false;  // zlib holds a state for stream_
};

}  // namespace velmaret
