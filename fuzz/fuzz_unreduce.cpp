// Unreduce (methods 2 to 5 by the low bits of the first byte) on arbitrary data: see
// byte_coded_fuzz_host.h for the input layout.
#include "byte_coded_fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  velmaret::fuzz::RunByteCodedEntry(data, size, 2 + (data[0] & 3u));
  return 0;
}
