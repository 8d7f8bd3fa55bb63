// Fuzzes the deflate64 decoder with arbitrary entry data.
#include "archive/decoders/deflate64.h"
#include "pull_decoder_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmaret::fuzz::DecodeFuzzInput(data, size, velmaret::Inflate64Entry);
  return 0;
}
