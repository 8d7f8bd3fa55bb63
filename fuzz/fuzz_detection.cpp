// Archive type detection on arbitrary bytes. The first byte chooses a layout: the data as it is,
// or its second half moved to an offset of up to 512 KiB (zeros between), so that the start
// block, the end window and the scan blocks meet the data at their edges.
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/unzip/un_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmaret;
  if (size == 0) return 0;
  std::vector<uint8_t> file;
  if (data[0] & 1) {
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    size_t half = n / 2;
    size_t gap = size >= 4 ? (static_cast<size_t>(data[1]) << 11 | data[2] << 3) : 0;
    file.assign(body, body + half);
    file.resize(half + gap, 0);
    file.insert(file.end(), body + half, body + n);
  } else {
    file.assign(data + 1, data + size);
  }
  TUnJar unJar(nullptr);
  TMemoryStream32 stream(std::move(file));
  unJar.DetectArcType(&stream);
  return 0;
}
