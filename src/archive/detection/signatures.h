#pragma once

// The signatures that detection looks for: at the start of a file or of an archive inside an
// executable (ClassifySignature), and at any position of the forward scan (ScanForSignatures).

#include <array>
#include <cstdint>
#include <string_view>

#include "archive/arc_types.h"

namespace velmaret {

using namespace std::string_view_literals;

// Bytes compared one by one from a position.
struct TBytePattern {
  constexpr TBytePattern(std::string_view pattern = {}, uint8_t anyBytes = 0, uint8_t upTo = 0)
      : bytes(pattern), any(anyBytes), secondUpTo(upTo) {}

  std::string_view bytes;  // empty: the signature is not looked for this way
  uint8_t any;             // bit i set: byte i may have any value
  uint8_t secondUpTo;      // not 0: byte 1 may have any value from bytes[1] up to this one

  constexpr bool Matches(const uint8_t* p) const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const auto want = static_cast<uint8_t>(bytes[i]);
      if (any & (1u << i)) continue;
      if (i == 1 && secondUpTo != 0 ? p[i] < want || p[i] > secondUpTo : p[i] != want) return false;
    }
    return true;
  }
};

// What a match does beyond giving its type.
enum class TSignatureStep : uint8_t {
  None,
  ArcStubWhenEmbedded,   // inside an executable, the archive starts at 7716
  ArcStub,               // the archive starts at 7716
  SpannedWithDirectory,  // a part of a spanned or split archive; its directory is searched for
  Spanned,               // a part of a spanned or split archive
  NotAtStart,            // the scan takes it only behind a stub, never at the start of a file
  LocateDirectory,       // the scan's ZIP local header: the end-of-archive search tells the start
  ArjHeader,             // the scan's ARJ mark counts only with another one after its header
};

struct TSignature {
  TArcType plain = TArcType::atNA;   // at the start of a plain file, or found by the scan at 0
  TArcType inside = TArcType::atNA;  // inside an executable, or found by the scan further on
  TBytePattern start = {};           // ClassifySignature: the first four bytes
  TBytePattern mark = {};            // ScanForSignatures: the bytes at the scan's position
  uint8_t back = 0;                  // the scan: the archive starts this many bytes before the mark
  bool needsTail = false;        // the scan: only with more than 5 bytes of the file from the mark
  std::string_view unless = {};  // the scan: not when these bytes follow the mark
  TSignatureStep step = TSignatureStep::None;
};

// In the order ClassifySignature tries them: the first that matches decides. The marks of the
// scan all begin with different bytes.
inline constexpr auto kSignatures = [] {
  using enum TArcType;
  using enum TSignatureStep;
  constexpr uint8_t kAnyLast2 = 0b1100;
  constexpr uint8_t kAnyFirst2 = 0b0011;
  return std::array<TSignature, 28>{{
      {.plain = atUnknown, .inside = atUnknown, .start = {"PKG5"}},
      {.plain = atMsGZ, .inside = atUnsupported, .start = {"\x13\x5D\x65\x8C"}},
      {.plain = atBh,
       .inside = atBhExe,
       .start = {"BH\x05\x07"},
       .mark = {"BH\x05\x07"},
       .unless = "\x0F\x94\xC3\x84"},
      {.plain = atRar, .inside = atRarExe, .start = {"Rar!"}, .mark = {"Rar!"}},
      {.plain = atCab,
       .inside = atCabExe,
       .start = {"MSCF"},
       .mark = {"MSCF\0\0\0\0"sv},
       .needsTail = true,
       .step = NotAtStart},
      {.plain = atArc,
       .inside = atArcExe,
       .start = {"\xB7\xDF\x54\x57"},
       .step = ArcStubWhenEmbedded},
      {.plain = atLha,
       .inside = atLhaExe,
       .start = {"..-l", kAnyFirst2},
       .mark = {"-lh.-", 0b01000},
       .back = 2,
       .needsTail = true},
      {.plain = atArc, .inside = atUnsupported, .start = {"\x1A\x02"}},
      {.plain = atArc, .inside = atUnsupported, .start = {"\x1A\x1E"}},
      {.plain = atArc, .inside = atArcExe, .start = {"\x1A\x08", 0, 0x09}},
      {.plain = atPak, .inside = atPakExe, .start = {"\x1A\x0A", 0, 0x0B}},
      {.plain = atGZip, .inside = atUnsupported, .start = {"\x1F\x1E"}},
      {.plain = atGZip, .inside = atUnsupported, .start = {"\x1F\x8B"}},
      {.plain = atGZip, .inside = atUnsupported, .start = {"\x1F\x9D", 0, 0x9E}},
      {.plain = atGZip, .inside = atUnsupported, .start = {"\x1F\xA0"}},
      {.plain = atGZip, .inside = atUnsupported, .start = {"%!"}},
      {.plain = atHA, .inside = atUnsupported, .start = {"HA"}},
      {.plain = atZoo, .inside = atUnsupported, .start = {"ZO"}},
      {.plain = atArcExe, .inside = atArcExe, .start = {"\xB7\x92"}, .step = ArcStub},
      {.plain = atArcExe, .inside = atArcExe, .start = {"\xB7\xDF"}, .step = ArcStub},
      {.plain = atArj,
       .inside = atArjExe,
       .start = {"\x60\xEA"},
       .mark = {"\x60\xEA..", kAnyLast2},
       .step = ArjHeader},
      // ZIP records, plain or masked (second byte 4B to 4E).
      {.plain = atNA,
       .inside = atNA,
       .start = {"PK\x01\x02", 0, 0x4E},
       .step = SpannedWithDirectory},
      {.plain = atNA, .inside = atNA, .start = {"PK\x07\x08", 0, 0x4E}, .step = Spanned},
      {.plain = atNA, .inside = atNA, .start = {"PKG4", 0, 0x4E}},
      {.plain = atNA, .inside = atNA, .start = {"PKCI", 0, 0x4E}},
      {.plain = atZip, .inside = atZipExe, .start = {"PK..", kAnyLast2, 0x4E}},
      // Found by the scan only.
      {.plain = atAce, .inside = atAceExe, .mark = {"**ACE"}, .back = 7, .needsTail = true},
      {.plain = atZip,
       .inside = atZipExe,
       .mark = {"PK\x03\x04"},
       .unless = "\x74\x0B\x3D\x00"sv,
       .step = LocateDirectory},
  }};
}();

// For each byte value, the signature whose scan mark begins with it (-1: none).
inline constexpr auto kMarkStartingWith = [] {
  std::array<int8_t, 256> index{};
  index.fill(-1);
  for (size_t i = 0; i < kSignatures.size(); ++i) {
    const std::string_view mark = kSignatures[i].mark.bytes;
    if (mark.empty()) continue;
    auto& slot = index[static_cast<uint8_t>(mark[0])];
    if (slot != -1) throw "two scan marks begin with the same byte";
    slot = static_cast<int8_t>(i);
  }
  return index;
}();

}  // namespace velmaret
