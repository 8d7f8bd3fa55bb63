// Extraction of arbitrary bytes: the input is written to a file, assigned as the archive and
// extracted whole (folder entries too) into a folder two levels below a private root. Anything
// that appears beside the archive or above it would have escaped the target folder.
#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/un_zip.h"

namespace {

char rootPath[] = "/tmp/velmaret-fuzz-XXXXXX";  // a plain array: still there in atexit

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);
  return remove(path);
}

std::string Root() {
  static const bool made = [] {
    if (!mkdtemp(rootPath)) std::abort();
    mkdir((std::string(rootPath) + "/a").c_str(), 0700);
    mkdir((std::string(rootPath) + "/a/b").c_str(), 0700);
    std::atexit([] { nftw(rootPath, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return true;
  }();
  return made ? rootPath : "";
}

// The names in a folder other than the one allowed.
bool OnlyHolds(const std::string& folder, const std::string& a, const std::string& b = "") {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool ok = true;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != ".." && name != a && name != b) ok = false;
  }
  closedir(dir);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmaret;
  const std::string folder = Root() + "/a/b/";
  const std::string archive = folder + "in.zip";
  const std::string out = folder + "out";
  if (FILE* f = std::fopen(archive.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  {
    TUnJar unJar(nullptr);
    unJar.SetArchiveFile(archive);
    unJar.FileSpec() = {"*"};
    unJar.SetExtractDir(out);
    unJar.SetCreateStoredDirs(true);
    unJar.Extract();
  }
  if (!OnlyHolds(Root(), "a") || !OnlyHolds(Root() + "/a", "b") ||
      !OnlyHolds(folder, "in.zip", "out")) {
    std::fprintf(stderr, "output escaped the target folder\n");
    std::abort();
  }
  nftw(out.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
