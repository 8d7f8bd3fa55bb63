// Extracts every entry of an arbitrary archive into a private temporary folder and checks that
// nothing was written anywhere else. Run with -fsanitize=fuzzer,address,undefined.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "archive/un_zip.h"
#include "platform/ui_hooks.h"

namespace {

using velmaret::TUnZip;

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
  std::fprintf(stderr, "fuzz_archive: %s\n", what.c_str());
  std::abort();
}

// Removes a folder and everything in it, restoring permissions the extraction may have taken.
void RemoveTree(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    for (const std::string& name : Names(path)) RemoveTree(path + "/" + name);
    if (rmdir(path.c_str()) != 0) Fail("cannot remove " + path);
  } else if (unlink(path.c_str()) != 0) {
    Fail("cannot remove " + path);
  }
}

// Anything but plain files and folders below the output folder would let later writes escape.
void CheckTree(const std::string& path) {
  for (const std::string& name : Names(path)) {
    std::string child = path + "/" + name;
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

const std::set<std::string>& WorkingFolderAtStart() {
  static const std::set<std::string> names = Names(".");
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velmaret::GetUiHooks().processMessages = [] {};
  velmaret::GetUiHooks().showMessage = [](const std::string&) {};
  WorkingFolderAtStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmaret-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) Fail("mkdtemp");
  const std::string root = pattern;
  // The output folder lies three levels down, so a name that climbs out of it lands in a folder
  // that is checked.
  const std::string archive = root + "/input.zip";
  const std::string level1 = root + "/a";
  const std::string level2 = level1 + "/b";
  const std::string out = level2 + "/out";
  for (const std::string& folder : {level1, level2, out})
    if (mkdir(folder.c_str(), 0700) != 0) Fail("mkdir " + folder);
  {
    int fd = open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) Fail("write input");
    close(fd);
  }

  {
    TUnZip unZip(nullptr);
    unZip.SetArchiveFile(archive);
    unZip.FileSpec() = {"*"};
    unZip.SetExtractDir(out + "/");
    unZip.Extract();
  }

  if (Names(root) != std::set<std::string>{"a", "input.zip"}) Fail("written beside the archive");
  if (Names(level1) != std::set<std::string>{"b"}) Fail("written above the output folder");
  if (Names(level2) != std::set<std::string>{"out"}) Fail("written next to the output folder");
  if (Names(".") != WorkingFolderAtStart()) Fail("written into the working folder");
  CheckTree(out);
  RemoveTree(root);
  return 0;
}
