/*
 * Turns a detected archive type into atNA when the file's first four bytes mark it as an ELF
 * executable, and otherwise hands the type back.
 */
#include "cli/recognised_kind.h"

#include <cstring>

#include "platform/file_system.h"

namespace velmaret::cli {

TArcType RecognisedKind(const std::string& path, TArcType type, THeaderTypeState found) {
  if (!IsRecognised(type) || (IsZipKind(type) && found.Contains(THeaderType::htCentral)))
    return type;
  const int fd = FileOpen(path, fmOpenRead | fmShareDenyNone);
  // A file that cannot be opened, or is shorter than four bytes, keeps its type.
  if (fd < 0) return type;
  char magic[4] = {};
  const bool elf = FileRead(fd, magic, 4, 0) == 4 && std::memcmp(magic,
                                                                 "\x7f"
                                                                 "ELF",
                                                                 4) == 0;
  FileClose(fd);
  return elf ? TArcType::atNA : type;
}

}  // namespace velmaret::cli
