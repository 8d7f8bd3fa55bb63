// The descriptor writer on arbitrary JAR bytes. The first byte chooses the piece and buffer
// sizes for a second check: the line rules and the descriptor rules fed piece by piece against
// the tests' plain model of them, on the same bytes taken as a manifest. Both must hold whatever
// the input:
// - CreateJad raises or writes a descriptor, and afterwards the JAR's folder holds the JAR and at
//   most its descriptor, and the temporary folder is empty;
// - the streamed copy equals the model's.
// The folders lie under TMPDIR; when the target cannot write its own files (a full disk is no
// fault of the input) the input is skipped, never reported.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "descriptor/create_jad.h"
#include "descriptor/descriptor_rules.h"
#include "descriptor/manifest_lines.h"
#include "platform/buffered_writer.h"
#include "platform/exception.h"
#include "platform/file_handle.h"
#include "support/descriptor_model.h"
#include "write_limit.h"

namespace {

using namespace velmaret;

// Says once why inputs are being skipped: a full disk would otherwise flood the log.
void Skipping(const std::string& why) {
  static bool said = false;
  if (!said) std::fprintf(stderr, "fuzz_create_jad: skipping inputs: %s\n", why.c_str());
  said = true;
}

class OneJar : public TJadListHost {
 public:
  explicit OneJar(std::string path) : path_(std::move(path)) {}
  int Count() const override { return deleted_ ? 0 : 1; }
  std::string Item(int index) const override {
    if (index != 0 || deleted_) throw EListError("List index out of bounds");
    return path_;
  }
  void Delete(int) override { deleted_ = true; }
  void ShowEmptyListError(const std::string&) override {}
  void RunOpenCommand() override {}

 private:
  std::string path_;
  bool deleted_ = false;
};

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// False, with the reason on stderr, when the file cannot be written whole.
bool WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) Skipping("cannot write " + path + ": " + std::strerror(errno));
  if (fd >= 0 && close(fd) != 0) ok = false;
  return ok;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY);
  char buffer[65536];
  ssize_t n;
  while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  if (fd >= 0) close(fd);
  return text;
}

void RemoveFolder(const std::string& folder) {
  for (const std::string& name : Names(folder)) unlink((folder + "/" + name).c_str());
  rmdir(folder.c_str());
}

// The folders of one fuzzing process: the JAR's folder and the temporary folder for TMPDIR.
struct Folders {
  Folders() {
    const char* base = std::getenv("TMPDIR");
    const std::string parent = base && *base ? base : "/tmp";
    std::string jarTemplate = parent + "/velmaret-fuzz-jad-XXXXXX";
    std::string tmpTemplate = parent + "/velmaret-fuzz-tmp-XXXXXX";
    if (!mkdtemp(jarTemplate.data()) || !mkdtemp(tmpTemplate.data())) abort();
    jar = jarTemplate;
    tmp = tmpTemplate;
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  ~Folders() {
    RemoveFolder(jar);
    RemoveFolder(tmp);
  }
  std::string jar, tmp;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LimitFileWrites();
  static Folders folders;
  if (size == 0) return 0;
  const std::string jar = folders.jar + "/game.jar";
  const std::string jad = folders.jar + "/game.jad";
  if (!WriteAll(jar, data + 1, size - 1)) return -1;

  TUnJar unJar1(nullptr);
  OneJar list(jar);
  try {
    CreateJad(list, unJar1, 0);
  } catch (const Exception&) {
  } catch (const std::exception& e) {
    // Anything else escaping the writer is a fault: say what it was before stopping.
    std::fprintf(stderr, "fuzz_create_jad: CreateJad raised %s\n", e.what());
    abort();
  }
  for (const std::string& name : Names(folders.jar))
    if (name != "game.jar" && name != "game.jad") abort();
  if (!Names(folders.tmp).empty()) abort();
  unlink(jad.c_str());

  // The same bytes as a manifest, fed in pieces of 1 to 256 bytes into a writer whose buffer
  // holds 1 to 128.
  const std::string manifest(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    TFileHandle out(open(jad.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    TBufferedWriter writer(out.Fd(), 1 + data[0] / 2);
    TDescriptorRules rules(writer);
    TManifestLines lines(rules);
    const size_t piece = 1 + data[0];
    for (size_t at = 0; at < manifest.size(); at += piece)
      lines.Feed(manifest.data() + at, std::min(piece, manifest.size() - at));
    lines.Finish();
    if (!writer.Flush()) {
      // The copy is at most twice the input: only the machine can make it fail.
      Skipping(std::string("line copy failed: ") + std::strerror(writer.Error()));
      unlink(jad.c_str());
      return -1;
    }
  }
  if (ReadAll(jad) != test::ByDescriptorRules(manifest)) abort();
  unlink(jad.c_str());
  return 0;
}
