#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmaret::test {

// One member of a ZIP archive as its central header gives it, with its compressed bytes.
struct TZipMember {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  Bytes data;
};

// Reads the members of a plain ZIP archive (no Zip64, no prefix) through its central directory.
// Throws std::runtime_error when there is no end record or a central header is not one.
inline std::vector<TZipMember> ReadZipMembers(const Bytes& zip) {
  auto le16 = [&](size_t at) -> uint32_t { return zip.at(at) | zip.at(at + 1) << 8; };
  auto le32 = [&](size_t at) -> uint32_t { return le16(at) | le16(at + 2) << 16; };
  if (zip.size() < 22) throw std::runtime_error("not a ZIP archive");
  size_t end = zip.size() - 22;
  while (le32(end) != 0x06054b50) {
    if (end == 0) throw std::runtime_error("no end record");
    --end;
  }
  const unsigned count = le16(end + 10);
  size_t at = le32(end + 16);
  std::vector<TZipMember> members;
  for (unsigned i = 0; i < count; ++i) {
    if (le32(at) != 0x02014b50) throw std::runtime_error("bad central header");
    TZipMember m;
    m.flags = static_cast<uint16_t>(le16(at + 8));
    m.method = static_cast<uint16_t>(le16(at + 10));
    m.crc = le32(at + 16);
    m.compressedSize = le32(at + 20);
    m.uncompressedSize = le32(at + 24);
    const unsigned nameLength = le16(at + 28);
    const size_t local = le32(at + 42);
    m.name.assign(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength);
    const size_t data = local + 30 + le16(local + 26) + le16(local + 28);
    const size_t stop = std::min<size_t>(data + m.compressedSize, zip.size());
    m.data.assign(zip.begin() + data, zip.begin() + stop);
    members.push_back(std::move(m));
    at += 46 + nameLength + le16(at + 30) + le16(at + 32);
  }
  return members;
}

}  // namespace velmaret::test
