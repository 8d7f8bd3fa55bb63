// The suite check on arbitrary bytes, taken three ways: as a JAR checked with a sound
// descriptor beside it, as that JAR alone, and as a descriptor whose JAR is missing; and the
// attribute reader on the same bytes as a manifest and as a descriptor, in pieces of 1 to 256
// bytes. Whatever the input:
// - CheckSuite returns, or raises the input/output error of a file it cannot read;
// - it writes nothing: the folder holds only the two files put there;
// - it keeps at most 101 findings per file, and every finding names one of the suite's files;
// - the reader's attributes begin on lines of their own (rising ones in a manifest) and are all
//   found by name.
// The folder lies under TMPDIR; when the target cannot write its own files (a full disk is no
// fault of the input) the input is skipped.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "descriptor/attribute_reader.h"
#include "descriptor/jad_check.h"
#include "platform/exception.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "write_limit.h"

namespace {

using namespace velmaret;

bool Write(const std::string& path, const char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  out.close();
  if (out) return true;
  static bool said = false;
  if (!said)
    std::fprintf(stderr, "fuzz_check_suite: skipping inputs: cannot write %s\n", path.c_str());
  said = true;
  return false;
}

void Check(const std::string& path, const std::string& folder) {
  TUnJar unJar(nullptr);
  TSuiteCheck check;
  try {
    check = CheckSuite(path, unJar);
  } catch (const EInOutError&) {
    return;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_check_suite: CheckSuite raised %s\n", e.what());
    abort();
  }
  std::map<std::string, int> perFile;
  int counted = 0;  // notes count as neither errors nor warnings
  for (const TJadFinding& f : check.findings) {
    if (f.file.rfind(folder, 0) != 0 || f.message.empty() || f.tag.empty()) abort();
    if (++perFile[f.file] > TFindingList::kMaxPerFile + 1) abort();
    if (f.severity != TFindingSeverity::fsNote) ++counted;
  }
  if (check.errors + check.warnings < counted) abort();
}

void Read(TAttributeFormat format, const uint8_t* data, size_t size, size_t piece) {
  TFindingList findings;
  TAttributeReader reader(format, "f", findings);
  for (size_t at = 0; at < size && !reader.Stopped(); at += piece)
    reader.Feed(reinterpret_cast<const char*>(data) + at, std::min(piece, size - at));
  reader.Finish();
  // A descriptor's attribute given again keeps its place with the later line, so the lines
  // rise only in a manifest.
  std::set<int64_t> lines;
  int64_t line = 0;
  for (const TAttribute& a : reader.Attributes()) {
    if (!lines.insert(a.line).second || reader.Find(a.name) != &a) abort();
    if (format == TAttributeFormat::afManifest && a.line <= line) abort();
    line = a.line;
  }
}

struct Folder {
  Folder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base ? base : "/tmp") + "/velmaret-fuzz-check-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    path = pattern + "/";
  }
  // The target aborts unless the folder holds exactly the three files it writes.
  ~Folder() {
    for (const char* name : {"game.jar", "game.jad", "lone.jad"}) DeleteFile(path + name);
    RemoveDir(path);
  }
  std::string path;
};

const char kSoundJad[] =
    "MIDlet-Name: Game\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Me\r\nMIDlet-Jar-URL: game.jar\r\n"
    "MIDlet-Jar-Size: 1\r\nMIDlet-1: Game, /i.png, a.Game\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LimitFileWrites();
  static Folder folder;
  const char* bytes = reinterpret_cast<const char*>(data);
  if (!Write(folder.path + "game.jar", bytes, size) ||
      !Write(folder.path + "game.jad", kSoundJad, sizeof kSoundJad - 1) ||
      !Write(folder.path + "lone.jad", bytes, size))
    return -1;
  Check(folder.path + "game.jad", folder.path);
  Check(folder.path + "game.jar", folder.path);
  Check(folder.path + "lone.jad", folder.path);
  std::vector<TFolderEntry> entries;
  if (!ListFolder(folder.path, entries) || entries.size() != 3) abort();

  const size_t piece = size > 0 ? 1 + data[0] : 1;
  Read(TAttributeFormat::afManifest, data, size, piece);
  Read(TAttributeFormat::afDescriptor, data, size, piece);
  return 0;
}
