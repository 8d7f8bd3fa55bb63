// Stored names and extra fields of local and central headers.
#include <algorithm>
#include <cstring>

#include "archive/unzip/un_zip.h"
#include "platform/oem_codepage.h"

namespace velmaret {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;

inline uint64_t LoadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}
// The high bit of each of the eight bytes that is zero.
inline uint64_t ZeroBytes(uint64_t word) { return ~(((word & kLows) + kLows) | word | kLows); }

// What one look at the bytes of a stored name tells: how many come before a NUL (all of them
// when there is none, or when toNul is false), and whether those are all ASCII and hold a
// backslash. Names are short: they are looked at eight bytes at a time, the last eight whole.
struct TNameScan {
  size_t length = 0;
  bool ascii = true;
  bool backslash = false;
};

TNameScan ScanName(const char* p, size_t n, bool toNul) {
  TNameScan scan;
  if (toNul && n > 0) {
    if (const void* nul = std::memchr(p, 0, n))
      n = static_cast<size_t>(static_cast<const char*>(nul) - p);
  }
  scan.length = n;
  uint64_t high = 0;
  uint64_t backslashes = 0;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 < n; i += 8) {
      const uint64_t word = LoadWord(p + i);
      high |= word;
      backslashes |= ZeroBytes(word ^ (kOnes * '\\'));
    }
    const uint64_t last = LoadWord(p + n - 8);
    high |= last;
    backslashes |= ZeroBytes(last ^ (kOnes * '\\'));
  } else {
    for (size_t i = 0; i < n; ++i) {
      high |= static_cast<unsigned char>(p[i]);
      backslashes |= p[i] == '\\';
    }
  }
  scan.ascii = (high & kHighs) == 0;
  scan.backslash = backslashes != 0;
  return scan;
}

// The stored name as used here from a name and what its scan found (see ConvertEntryName).
void StoreName(std::string_view name, const TNameScan& scan, bool translateOemChar, uint16_t flags,
               std::string& storedName) {
  if (scan.ascii || !translateOemChar || (flags & kUtf8NameFlag))
    storedName.assign(name);
  else
    storedName = OemToUtf8(std::string(name));
  if (!scan.ascii || scan.backslash) std::replace(storedName.begin(), storedName.end(), '\\', '/');
}

void Skip(TStream32& stream, int64_t count) {
  if (count > 0) stream.Seek(count, soFromCurrent);
}

// The first min(count, want) bytes of a block's data into data, zero-filled beyond.
void TakeBlockData(const uint8_t* block, size_t count, uint8_t* data, size_t want) {
  std::memset(data, 0, want);
  std::memcpy(data, block, std::min(count, want));
}

// A Zip64 value: its low 32 bits replace the header field, bits 32..47 become its high part.
void TakeZip64Value(const uint8_t* value, uint8_t* field, uint16_t& high) {
  PutLe32(field, Le32(value));
  high = Le16(value + 4);
}

}  // namespace

size_t TUnZip::ReadNameAndExtraField(TStream32& stream, uint16_t nameLength, uint16_t extraLength,
                                     TExtraFieldMode mode) {
  const size_t length = size_t{nameLength} + extraLength;
  headerBytes_.resize(length);
  const int64_t got = length ? stream.Read(headerBytes_.data(), static_cast<int64_t>(length)) : 0;
  const size_t count = got > 0 ? static_cast<size_t>(got) : 0;
  const size_t nameBytes = std::min<size_t>(count, nameLength);
  const size_t extraBytes = count - nameBytes;
  TakeExtraField(headerBytes_.data() + nameBytes, extraBytes, extraLength, mode);
  // The stream goes on after the extra field, also when the archive ends within it.
  Skip(stream, static_cast<int64_t>(extraLength - extraBytes));
  return nameBytes;
}

void TUnZip::TakeExtraField(const uint8_t* field, size_t count, uint16_t length,
                            TExtraFieldMode mode) {
  TExtraFieldInfo& extra = dir_.Extra;
  extra = TExtraFieldInfo();
  const bool central = mode == TExtraFieldMode::Central;
  uint8_t* header = central ? dir_.CentralHeader.data() : dir_.LocalHeader.data();
  // Offsets of the uncompressed size, compressed size and local-header offset fields.
  const size_t usizeAt = central ? 24 : 22;
  const size_t csizeAt = central ? 20 : 18;
  // Only the first count bytes of the field could be read; a block header beyond them ends the
  // walk, and block data beyond them reads as zeros.
  size_t at = 0;
  int64_t left = length;
  while (left >= 4) {
    if (at + 4 > count) return;
    const uint8_t* blockHeader = field + at;
    at += 4;
    left -= 4;
    const uint16_t id = Le16(blockHeader);
    const uint16_t size = Le16(blockHeader + 2);
    extra.LastBlockId = id;
    if (size > left) break;
    left -= size;
    const uint8_t* block = field + at;
    const size_t readable = at < count ? std::min<size_t>(size, count - at) : 0;
    at += size;
    switch (id) {
      case kZip64Block: {
        uint8_t data[24];
        TakeBlockData(block, readable, data, sizeof data);
        // One 8-byte value for each field that holds 0xFFFFFFFF, in this order, while the
        // block has data for it.
        size_t next = 0;
        auto take = [&](size_t fieldAt, uint16_t& high) {
          if (Le32(header + fieldAt) != 0xFFFFFFFF || next + 8 > size) return;
          TakeZip64Value(data + next, header + fieldAt, high);
          next += 8;
        };
        take(usizeAt, extra.UncompressedHigh);
        take(csizeAt, extra.CompressedHigh);
        if (central) take(42, extra.OffsetHigh);
        break;
      }
      case kSize64Block: {
        uint8_t data[6];
        TakeBlockData(block, readable, data, sizeof data);
        extra.CompressedHigh = Le16(data);
        extra.UncompressedHigh = Le16(data + 2);
        if (central) extra.OffsetHigh = Le16(data + 4);
        break;
      }
      case kStrongEncryptionBlock:
        std::memcpy(extra.StrongEncryption.data(), blockHeader, 4);
        TakeBlockData(block, readable, extra.StrongEncryption.data() + 4,
                      extra.StrongEncryption.size() - 4);
        break;
      case kAesBlock:
        std::memcpy(extra.Aes.data(), blockHeader, 4);
        TakeBlockData(block, readable, extra.Aes.data() + 4, extra.Aes.size() - 4);
        break;
      default:
        break;
    }
  }
}

void TUnZip::TakeEntryName(const void* bytes, size_t count, uint16_t flags,
                           std::string& storedName) const {
  // The whole name is kept, up to a NUL as the operating system would read it: one cut short
  // would name another file. A name too long for the platform is refused when its output is
  // made. The common case, an ASCII name without "\\", costs one scan and one copy.
  const auto* p = static_cast<const char*>(bytes);
  const TNameScan scan = ScanName(p, count, true);
  StoreName(std::string_view(p, scan.length), scan, translateOemChar_, flags, storedName);
}

}  // namespace velmaret
