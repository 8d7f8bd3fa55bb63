#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "archive/arc_types.h"

namespace velmaret {

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Le64(const uint8_t* p) {
  return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// A size or offset from its 32-bit header field and the high part (bits 32..47) of the extra field.
inline uint64_t Join(uint16_t high, uint32_t low) {
  return (static_cast<uint64_t>(high) << 32) | low;
}

// Signatures, as little-endian 32-bit values.
constexpr uint32_t kLocalHeaderSig = 0x04034B50;
constexpr uint32_t kCentralHeaderSig = 0x02014B50;
constexpr uint32_t kEndRecordSig = 0x06054B50;
constexpr uint32_t kEndRecord26Sig = 0x06055B50;
constexpr uint32_t kEndRecord26MaskedSig = 0x06055C50;
constexpr uint32_t kZip64LocatorSig = 0x07064B50;
constexpr uint32_t kZip64EndRecordSig = 0x06064B50;
constexpr uint32_t kSpanningMarkerSig = 0x08074B50;

// General-purpose flags.
constexpr uint16_t kEncipheredFlag = 0x0001;
constexpr uint16_t kDataDescriptorFlag = 0x0008;  // CRC and sizes follow the data
constexpr uint16_t kStrongEncryptionFlag = 0x0040;
constexpr uint16_t kUtf8NameFlag = 0x0800;

// Extra-field block IDs.
constexpr uint16_t kZip64Block = 0x0001;
constexpr uint16_t kStrongEncryptionBlock = 0x0017;
constexpr uint16_t kSize64Block = 0x0064;
constexpr uint16_t kAesBlock = 0x9901;

enum class TSignatureKind { Local, Central, End };

struct TSignatureCheck {
  THeaderType type = THeaderType::htNone;
  bool masked = false;
};

// Classifies a signature for the record kind expected: the plain, masked and variant forms
// (second byte 4B/4C/4D/4E, or 5B/5C for the 26-byte end record).
inline TSignatureCheck CheckSignature(uint32_t value, TSignatureKind kind) {
  const auto second = static_cast<uint8_t>(value >> 8);
  if ((value & 0xFF) != 0x50) return {};
  const auto tail = static_cast<uint16_t>(value >> 16);
  switch (kind) {
    case TSignatureKind::Local:
      if (tail == 0x0403 && second >= 0x4B && second <= 0x4E)
        return {THeaderType::htLocal, second == 0x4C || second == 0x4E};
      break;
    case TSignatureKind::Central:
      if (tail == 0x0201 && second >= 0x4B && second <= 0x4E)
        return {THeaderType::htCentral, second == 0x4C || second == 0x4E};
      break;
    case TSignatureKind::End:
      if (tail == 0x0605 && (second == 0x4B || second == 0x4C || second == 0x5B || second == 0x5C))
        return {THeaderType::htEnding, second == 0x4C || second == 0x5C};
      break;
  }
  return {};
}

// A record kept as the bytes read from the file, with its fields read on demand.
template <size_t N>
struct TRecord {
  std::array<uint8_t, N> bytes{};
  static constexpr size_t kSize = N;
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
  uint32_t Signature() const { return Le32(bytes.data()); }
  void ClearSignature() { PutLe32(bytes.data(), 0); }
  void Clear() { bytes.fill(0); }
  uint16_t U16(size_t at) const { return Le16(bytes.data() + at); }
  uint32_t U32(size_t at) const { return Le32(bytes.data() + at); }
  uint64_t U64(size_t at) const { return Le64(bytes.data() + at); }
};

// Local file header, 30 bytes.
struct TLocalHeader : TRecord<30> {
  uint16_t Flags() const { return U16(6); }
  uint16_t Method() const { return U16(8); }
  uint32_t DosDateTime() const { return U32(10); }
  uint32_t Crc32() const { return U32(14); }
  void SetCrc32(uint32_t crc) { PutLe32(bytes.data() + 14, crc); }
  uint32_t CompressedSize() const { return U32(18); }
  uint32_t UncompressedSize() const { return U32(22); }
  uint16_t NameLength() const { return U16(26); }
  uint16_t ExtraLength() const { return U16(28); }
};

// Bytes of a record read in place, wherever they lie (a directory window, say).
struct TRecordBytes {
  const uint8_t* bytes = nullptr;
  const uint8_t* data() const { return bytes; }
};

// The fields of a central directory header (46 bytes) over Base's data(): the same accessors
// for a header kept (TCentralHeader) and one read in place (TCentralHeaderView).
template <class Base>
struct TCentralLayout : Base {
  static constexpr size_t kSize = 46;
  uint32_t Signature() const { return Le32(this->data()); }
  uint16_t Flags() const { return Le16(this->data() + 8); }
  uint16_t Method() const { return Le16(this->data() + 10); }
  uint32_t DosDateTime() const { return Le32(this->data() + 12); }
  uint32_t Crc32() const { return Le32(this->data() + 16); }
  uint32_t CompressedSize() const { return Le32(this->data() + 20); }
  uint32_t UncompressedSize() const { return Le32(this->data() + 24); }
  uint16_t NameLength() const { return Le16(this->data() + 28); }
  uint16_t ExtraLength() const { return Le16(this->data() + 30); }
  uint16_t CommentLength() const { return Le16(this->data() + 32); }
  uint16_t DiskNumber() const { return Le16(this->data() + 34); }
  uint32_t ExternalAttr() const { return Le32(this->data() + 38); }
  uint32_t LocalHeaderOffset() const { return Le32(this->data() + 42); }
  // The whole header: the fixed part, the name, the extra field and the comment.
  int64_t TotalLength() const {
    return static_cast<int64_t>(kSize) + NameLength() + ExtraLength() + CommentLength();
  }
};

// A central directory header kept as the bytes read from the file.
struct TCentralHeader : TCentralLayout<TRecord<46>> {
  void SetLocalHeaderOffset(uint32_t offset) { PutLe32(bytes.data() + 42, offset); }
};

// A central directory header read in place from 46 bytes.
using TCentralHeaderView = TCentralLayout<TRecordBytes>;

inline bool IsLocalHeader(const TLocalHeader& header) {
  return CheckSignature(header.Signature(), TSignatureKind::Local).type == THeaderType::htLocal;
}
template <class Base>
bool IsCentralHeader(const TCentralLayout<Base>& header) {
  return CheckSignature(header.Signature(), TSignatureKind::Central).type == THeaderType::htCentral;
}

// End-of-central-directory record, 22 bytes.
struct TEndRecord : TRecord<22> {
  uint16_t ThisDisk() const { return U16(4); }
  uint16_t DirectoryDisk() const { return U16(6); }
  uint16_t EntriesThisDisk() const { return U16(8); }  // part of the layout; never read
  uint16_t TotalEntries() const { return U16(10); }
  uint32_t DirectorySize() const { return U32(12); }
  uint32_t DirectoryOffset() const { return U32(16); }
  uint16_t CommentLength() const { return U16(20); }
};

// The 26-byte end-record form: only the signature and the 64-bit directory offset are read.
struct TEndRecord26 : TRecord<26> {
  uint64_t DirectoryOffset() const { return U64(16); }
};

// Zip64 end-of-directory locator, 20 bytes.
struct TZip64Locator : TRecord<20> {
  uint64_t RecordOffset() const { return U64(8); }
};

// Zip64 end-of-directory record, 56-byte fixed part.
struct TZip64EndRecord : TRecord<56> {
  uint64_t TotalEntries() const { return U64(32); }
  uint64_t DirectorySize() const { return U64(40); }
  uint64_t DirectoryOffset() const { return U64(48); }
};

// What the last extra-field walk took from the known blocks.
struct TExtraFieldInfo {
  uint16_t LastBlockId = 0;
  uint16_t CompressedHigh = 0;    // bits 32..47 of the compressed size
  uint16_t UncompressedHigh = 0;  // bits 32..47 of the uncompressed size
  uint16_t OffsetHigh = 0;        // bits 32..47 of the local-header offset
  // Block header and up to 10 data bytes of a strong-encryption block (0x0017).
  std::array<uint8_t, 14> StrongEncryption{};
  // Block header and up to 7 data bytes of an AES block (0x9901).
  std::array<uint8_t, 11> Aes{};
  bool HasAes() const { return Le16(Aes.data()) == kAesBlock; }
  uint8_t AesStrength() const { return Aes[8]; }
  uint16_t AesMethod() const { return Le16(Aes.data() + 9); }
};

// The component's directory state: the records as last read, and where reading begins.
struct TZipDirectoryState {
  TLocalHeader LocalHeader;
  TCentralHeader CentralHeader;
  TEndRecord EndRecord;
  TEndRecord26 EndRecord26;
  TZip64Locator Locator;
  TZip64EndRecord EndRecord64;
  THeaderTypeState FoundHeaders;
  int64_t StartOffset = -1;
  uint32_t OffsetCorrection = 0;
  int32_t MaxDateTime = 0;
  uint8_t EncryptionKind = 0;  // 0 unknown, 1..3 AES strength, 4 traditional, 5 strong
  std::string StoredName;
  TExtraFieldInfo Extra;
};

// Whether the end-of-archive search found a 22-byte end record of a single disk (with its Zip64
// record, when there is one) that counts no entries in a directory of no bytes: an empty
// archive.
inline bool EndRecordCountsNoEntries(const TZipDirectoryState& dir) {
  if (!dir.FoundHeaders.Contains(THeaderType::htEnding) ||
      CheckSignature(dir.EndRecord.Signature(), TSignatureKind::End).type !=
          THeaderType::htEnding ||
      dir.EndRecord.ThisDisk() != 0 || dir.EndRecord.DirectoryDisk() != 0)
    return false;
  if (dir.FoundHeaders.Contains(THeaderType::htEnding64))
    return dir.EndRecord64.TotalEntries() == 0 && dir.EndRecord64.DirectorySize() == 0;
  return dir.EndRecord.TotalEntries() == 0 && dir.EndRecord.DirectorySize() == 0;
}

}  // namespace velmaret
