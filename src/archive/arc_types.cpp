/*
 * Gives the enumerator names and display labels of archive kinds, and writes a set of ZIP record
 * kinds as a list of names. Lookups index the tables directly with the enumerator's value, so the
 * tables follow the enum order and callers must pass a declared kind.
 */
#include "archive/arc_types.h"

namespace velmaret {

namespace {

struct ArcTypeText {
  const char* name;
  const char* label;
};

// The padding belongs to the label: trailing blanks, and the tab after MsGZ, are returned with the
// text.
constexpr ArcTypeText kArcTypes[kArcTypeCount] = {
    {"atNA", "Not avail. "},     {"atUnsupported", "Unsupport."}, {"atFileOpenErr", "File Error"},
    {"atUnknown", "Unknown   "}, {"atAce", "ACE       "},         {"atAceExe", "ACE SFX   "},
    {"atArc", "ARC       "},     {"atArcExe", "ARC SFX   "},      {"atArj", "ARJ       "},
    {"atArjExe", "ARJ SFX   "},  {"atBh", "BH        "},          {"atBhExe", "BH  SFX   "},
    {"atCab", "CAB       "},     {"atCabExe", "CAB SFX   "},      {"atGZip", "GZip      "},
    {"atHA", "HA        "},      {"atJar", "Java JAR  "},         {"atJarExe", "JJAR SFX  "},
    {"atLha", "LHA       "},     {"atLhaExe", "LHA SFX   "},      {"atLzh", "LZH       "},
    {"atLzhExe", "LZH SFX   "},  {"atMsGZ", "MsGZ     \t"},       {"atPak", "PAK       "},
    {"atPakExe", "PAK SFX   "},  {"atRar", "RAR       "},         {"atRarExe", "RAR SFX   "},
    {"atTar", "TAR       "},     {"atTarGZip", "TarGzip   "},     {"atUUE", "UUE       "},
    {"atZip", "ZIP       "},     {"atZipExe", "ZIP SFX   "},      {"atZipDS", "Zip Span  "},
    {"atZipMV", "Zip MVol  "},   {"atZoo", "ZOO       "},
};

// Five names for six enumerators: htNone stands for no record and has no entry, hence the loop
// bound below.
constexpr const char* kHeaderNames[] = {"htLocal", "htCentral", "htEnding", "htLocator",
                                        "htEnding64"};

}  // namespace

const char* ArcTypeName(TArcType t) { return kArcTypes[static_cast<int>(t)].name; }
const char* ArcTypeLabel(TArcType t) { return kArcTypes[static_cast<int>(t)].label; }

std::string THeaderTypeState::ToString() const {
  std::string text;
  for (int i = 0; i < 5; ++i) {
    if (!Contains(static_cast<THeaderType>(i))) continue;
    if (!text.empty()) text += ',';
    text += kHeaderNames[i];
  }
  // The dash keeps an empty set visible in text. With bits 0 and 2 set the result is
  // "htLocal,htEnding".
  return text.empty() ? "-" : text;
}

}  // namespace velmaret
