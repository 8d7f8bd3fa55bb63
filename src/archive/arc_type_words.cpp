/*
 * Turns archive kinds and sets of ZIP record kinds into phrases for people, using each
 * enumerator's numeric value as an index into a table of words. The tables therefore have to keep
 * the order of TArcType and THeaderType.
 */
#include "archive/arc_type_words.h"

namespace velmaret {

namespace {

// The array size catches a surplus entry but not a missing one, which would shift the later words
// and leave a null pointer at the end.
constexpr const char* kWords[kArcTypeCount] = {
    "unrecognised file",
    "unsupported archive",
    "unreadable file",
    "unknown archive",
    "ACE archive",
    "self-extracting ACE archive",
    "ARC archive",
    "self-extracting ARC archive",
    "ARJ archive",
    "self-extracting ARJ archive",
    "BH archive",
    "self-extracting BH archive",
    "CAB archive",
    "self-extracting CAB archive",
    "gzip file",
    "HA archive",
    "JAR archive",
    "self-extracting JAR archive",
    "LHA archive",
    "self-extracting LHA archive",
    "LZH archive",
    "self-extracting LZH archive",
    "MS compress file",
    "PAK archive",
    "self-extracting PAK archive",
    "RAR archive",
    "self-extracting RAR archive",
    "tar archive",
    "gzipped tar archive",
    "uuencoded file",
    "ZIP archive",
    "self-extracting ZIP archive",
    "spanned ZIP archive",
    "multi-volume ZIP archive",
    "ZOO archive",
};

constexpr const char* kHeaderWords[] = {"local header", "central header", "end record",
                                        "Zip64 locator", "Zip64 end record"};

}  // namespace

const char* ArcTypeWords(TArcType type) { return kWords[static_cast<int>(type)]; }

std::string HeaderWords(THeaderTypeState headers) {
  std::string text;
  // Stops before htNone, value 5, which has no word. A set holding htLocal and htEnding gives
  // "local header, end record".
  for (int i = 0; i < 5; ++i) {
    if (!headers.Contains(static_cast<THeaderType>(i))) continue;
    if (!text.empty()) text += ", ";
    text += kHeaderWords[i];
  }
  return text;
}

}  // namespace velmaret
