// Stored names and extra fields of local and central headers.
#include <algorithm>
#include <cstring>

#include "archive/unzip/un_zip.h"
#include "platform/oem_codepage.h"

namespace velmaret {

namespace {

void Skip(TStream32& stream, int64_t count) {
  if (count > 0) stream.Seek(count, soFromCurrent);
}

// Reads up to want bytes of a block into data (zero-filled first); skips the rest of the block.
void ReadBlockData(TStream32& stream, uint16_t size, uint8_t* data, size_t want) {
  size_t take = std::min<size_t>(size, want);
  std::memset(data, 0, want);
  int64_t got = take ? stream.Read(data, static_cast<int64_t>(take)) : 0;
  Skip(stream, static_cast<int64_t>(size) - (got > 0 ? got : 0));
}

// A Zip64 value: its low 32 bits replace the header field, bits 32..47 become its high part.
void TakeZip64Value(const uint8_t* value, uint8_t* field, uint16_t& high) {
  PutLe32(field, Le32(value));
  high = Le16(value + 4);
}

}  // namespace

void TUnZip::ReadEntryName(TStream32& stream, uint16_t length, std::string& name) {
  // The whole name is kept: one cut short would name another file. A name too long for the
  // platform is refused when its output is made.
  name.resize(length);
  int64_t got = length ? stream.Read(name.data(), static_cast<int64_t>(length)) : 0;
  name.resize(got > 0 ? static_cast<size_t>(got) : 0);
  // The name ends at a NUL, as the operating system would read it.
  size_t nul = name.find('\0');
  if (nul != std::string::npos) name.resize(nul);
}

void TUnZip::ReadExtraField(TStream32& stream, uint16_t length, TExtraFieldMode mode) {
  TExtraFieldInfo& extra = dir_.Extra;
  extra = TExtraFieldInfo();
  const bool central = mode == TExtraFieldMode::Central;
  uint8_t* header = central ? dir_.CentralHeader.data() : dir_.LocalHeader.data();
  // Offsets of the uncompressed size, compressed size and local-header offset fields.
  const size_t usizeAt = central ? 24 : 22;
  const size_t csizeAt = central ? 20 : 18;
  int64_t left = length;
  while (left >= 4) {
    uint8_t blockHeader[4];
    if (stream.Read(blockHeader, 4) != 4) return;
    left -= 4;
    uint16_t id = Le16(blockHeader);
    uint16_t size = Le16(blockHeader + 2);
    extra.LastBlockId = id;
    if (size > left) break;
    left -= size;
    switch (id) {
      case kZip64Block: {
        uint8_t data[24];
        ReadBlockData(stream, size, data, sizeof data);
        // One 8-byte value for each field that holds 0xFFFFFFFF, in this order, while the
        // block has data for it.
        size_t at = 0;
        auto take = [&](size_t fieldAt, uint16_t& high) {
          if (Le32(header + fieldAt) != 0xFFFFFFFF || at + 8 > size) return;
          TakeZip64Value(data + at, header + fieldAt, high);
          at += 8;
        };
        take(usizeAt, extra.UncompressedHigh);
        take(csizeAt, extra.CompressedHigh);
        if (central) take(42, extra.OffsetHigh);
        break;
      }
      case kSize64Block: {
        uint8_t data[6];
        ReadBlockData(stream, size, data, sizeof data);
        extra.CompressedHigh = Le16(data);
        extra.UncompressedHigh = Le16(data + 2);
        if (central) extra.OffsetHigh = Le16(data + 4);
        break;
      }
      case kStrongEncryptionBlock:
        std::memcpy(extra.StrongEncryption.data(), blockHeader, 4);
        ReadBlockData(stream, size, extra.StrongEncryption.data() + 4,
                      extra.StrongEncryption.size() - 4);
        break;
      case kAesBlock:
        std::memcpy(extra.Aes.data(), blockHeader, 4);
        ReadBlockData(stream, size, extra.Aes.data() + 4, extra.Aes.size() - 4);
        break;
      default:
        Skip(stream, size);
        break;
    }
  }
  Skip(stream, left);
}

void TUnZip::ConvertEntryName(const std::string& name, uint16_t flags,
                              std::string& storedName) const {
  // The common case, an ASCII name without "\\", costs one copy and two quick scans (eight
  // bytes at a time for the high bits, memchr for the backslash).
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    high |= word;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
  const bool ascii = (high & 0x8080808080808080ull) == 0;
  if (ascii || !translateOemChar_ || (flags & kUtf8NameFlag))
    storedName.assign(name);
  else
    storedName = OemToUtf8(name);
  if (!ascii || std::memchr(p, '\\', n))
    std::replace(storedName.begin(), storedName.end(), '\\', '/');
}

}  // namespace velmaret
