// Fuzzes the explode decoder with arbitrary entry data (all four forms by the flag bits).
#include "archive/decoders/explode.h"
#include "pull_decoder_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmaret::fuzz::DecodeFuzzInput(data, size, velmaret::ExplodeEntry);
  return 0;
}
