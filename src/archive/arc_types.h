#pragma once

#include <cstdint>
#include <string>

namespace velmaret {

// Archive kinds, in their fixed order.
enum class TArcType : uint8_t {
  atNA,
  atUnsupported,
  atFileOpenErr,
  atUnknown,
  atAce,
  atAceExe,
  atArc,
  atArcExe,
  atArj,
  atArjExe,
  atBh,
  atBhExe,
  atCab,
  atCabExe,
  atGZip,
  atHA,
  atJar,
  atJarExe,
  atLha,
  atLhaExe,
  atLzh,
  atLzhExe,
  atMsGZ,
  atPak,
  atPakExe,
  atRar,
  atRarExe,
  atTar,
  atTarGZip,
  atUUE,
  atZip,
  atZipExe,
  atZipDS,
  atZipMV,
  atZoo
};
constexpr int kArcTypeCount = 35;

// Recognised: any kind but the first four.
constexpr bool IsRecognised(TArcType t) { return static_cast<uint8_t>(t) > 3; }
constexpr bool IsZipFamily(TArcType t) {
  return t == TArcType::atJar || t == TArcType::atJarExe || t == TArcType::atZip ||
         t == TArcType::atZipExe;
}
// The ZIP family together with the spanned and multi-volume kinds.
constexpr bool IsZipKind(TArcType t) {
  return IsZipFamily(t) || t == TArcType::atZipDS || t == TArcType::atZipMV;
}
constexpr bool IsMultiVolume(TArcType t) {
  return t == TArcType::atZipDS || t == TArcType::atZipMV;
}

const char* ArcTypeName(TArcType t);  // "atJar"
// The fixed display label, "Java JAR  ", that belongs to each kind; the reader never shows it
// and nothing here calls it.
const char* ArcTypeLabel(TArcType t);

// ZIP record kinds found by the end-of-archive search, and a set of them in one byte.
enum class THeaderType : uint8_t { htLocal, htCentral, htEnding, htLocator, htEnding64, htNone };

class THeaderTypeState {
 public:
  constexpr THeaderTypeState() = default;
  constexpr THeaderTypeState(std::initializer_list<THeaderType> members) {
    for (THeaderType m : members) Include(m);
  }
  constexpr void Include(THeaderType m) { bits_ |= Bit(m); }
  constexpr bool Contains(THeaderType m) const { return (bits_ & Bit(m)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Clear() { bits_ = 0; }
  constexpr uint8_t Bits() const { return bits_; }
  constexpr bool operator==(const THeaderTypeState&) const = default;
  // "htLocal,htCentral,..." in member order, or "-" when empty.
  std::string ToString() const;

 private:
  static constexpr uint8_t Bit(THeaderType m) {
    return static_cast<uint8_t>(1u << static_cast<int>(m));
  }
  uint8_t bits_ = 0;
};

}  // namespace velmaret
