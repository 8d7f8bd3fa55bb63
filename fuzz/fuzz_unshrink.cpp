// Unshrink on arbitrary data: see byte_coded_fuzz_host.h for the input layout.
#include "byte_coded_fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmaret::fuzz::RunByteCodedEntry(data, size, 1);
  return 0;
}
