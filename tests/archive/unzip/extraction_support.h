#pragma once

// Shared by the extraction tests: a component whose protected steps are reachable, the reports
// it made, and a run over an archive written to a temporary folder.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "platform/dos_time.h"
#include "support/test_support.h"

namespace velmaret::test {

struct Report {
  std::string fileName, extendedMsg, volumeId;
  int32_t code;
};

class OpenUnZip : public TUnJar {
 public:
  using TUnJar::TUnJar;
  using TUnZip::BuildOutputPath;
  using TUnZip::ProcessArchive;
  using TUnZip::ReadNameAndExtraField;
  TZipDirectoryState& Dir() { return dir_; }
  // The stored name that the bytes of a header's name give.
  std::string StoredName(std::string_view raw, uint16_t flags = 0) const {
    std::string stored;
    TakeEntryName(raw.data(), raw.size(), flags, stored);
    return stored;
  }
  void SetDetected(TArcType type) { arcType_ = type; }
};

class Extraction {
 public:
  Extraction() : unZip(nullptr) {
    unZip.OnError = [this](TZipCommon*, const std::string& f, const std::string& e,
                           const std::string& v, int32_t c) {
      reports.push_back({f, e, v, c});
    };
  }

  // Writes the archive, assigns it and extracts into out/; returns Extract's result.
  int32_t Run(const Bytes& archive, const TStrings& specs = {"*"},
              const std::string& name = "a.zip") {
    archivePath = dir / name;
    WriteFile(archivePath, archive);
    return RunOn(archivePath, specs);
  }
  int32_t RunOn(const std::string& path, const TStrings& specs = {"*"}) {
    unZip.SetArchiveFile(path);
    unZip.SetFileSpec(specs);
    unZip.SetExtractDir(Out());
    return unZip.Extract();
  }
  std::string Out() const { return dir / "out/"; }
  std::string Out(const std::string& rel) const { return dir / ("out/" + rel); }
  std::string Content(const std::string& rel) const { return ToString(ReadFile(Out(rel))); }
  std::vector<int32_t> Codes() const {
    std::vector<int32_t> codes;
    for (const Report& r : reports) codes.push_back(r.code);
    return codes;
  }

  TempDir dir;
  std::string archivePath;
  OpenUnZip unZip;
  std::vector<Report> reports;
};

inline time_t MTimeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : static_cast<time_t>(-1);
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

inline time_t DosToTime(uint32_t dos) {
  time_t t = 0;
  DosDateTimeToTime(dos, t);
  return t;
}

}  // namespace velmaret::test
