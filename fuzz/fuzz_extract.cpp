// Extraction of arbitrary bytes: the input is written to a file, assigned as the archive and
// extracted whole (folder entries too) into a folder two levels below a private root under
// TMPDIR. Anything that appears beside the archive or above it, or in the working folder, would
// have escaped the target folder; anything below it but a plain file or folder (a link, say)
// would let a later write escape.
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "archive/unzip/un_zip.h"
#include "write_limit.h"

namespace {

std::string rootPath;  // removed at exit

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  chmod(path, 0700);
  return remove(path);
}

std::string Root() {
  static const bool made = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmaret-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    rootPath = pattern;
    mkdir((rootPath + "/a").c_str(), 0700);
    mkdir((rootPath + "/a/b").c_str(), 0700);
    std::atexit([] { nftw(rootPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return true;
  }();
  return made ? rootPath : "";
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_extract: %s\n", what.c_str());
  std::abort();
}

// Only plain files and folders below path; folders get their owner's rights back on the way.
void CheckTree(const std::string& path) {
  for (const std::string& name : Names(path)) {
    const std::string child = path + "/" + name;
    struct stat st {};
    if (lstat(child.c_str(), &st) != 0) Fail("cannot stat " + child);
    if (S_ISDIR(st.st_mode)) {
      chmod(child.c_str(), 0700);
      CheckTree(child);
    } else if (!S_ISREG(st.st_mode)) {
      Fail("not a plain file: " + child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmaret;
  LimitFileWrites();
  static const std::set<std::string> workingFolder = Names(".");
  const std::string folder = Root() + "/a/b/";
  const std::string archive = folder + "in.zip";
  const std::string out = folder + "out";
  FILE* f = std::fopen(archive.c_str(), "wb");
  // A file the target cannot write (a full disk) is no fault of the input: skip it.
  bool written = f && std::fwrite(data, 1, size, f) == size;
  if (f && std::fclose(f) != 0) written = false;
  if (!written) return -1;
  {
    TUnJar unJar(nullptr);
    unJar.SetArchiveFile(archive);
    unJar.FileSpec() = {"*"};
    unJar.SetExtractDir(out);
    unJar.SetCreateStoredDirs(true);
    unJar.Extract();
  }
  if (Names(Root()) != std::set<std::string>{"a"}) Fail("written beside the root's folder");
  if (Names(Root() + "/a") != std::set<std::string>{"b"}) Fail("written above the output folder");
  const std::set<std::string> beside = Names(folder);
  if (beside != std::set<std::string>{"in.zip", "out"} && beside != std::set<std::string>{"in.zip"})
    Fail("written beside the archive");
  if (Names(".") != workingFolder) Fail("written into the working folder");
  CheckTree(out);
  nftw(out.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  if (Names(folder) != std::set<std::string>{"in.zip"}) Fail("cannot remove " + out);
  return 0;
}
