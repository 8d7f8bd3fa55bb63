/*
 * Makes a temporary folder, deletes folder trees and looks for a manifest below a folder. The
 * destructor of TPrivateFolder hands its path to RemoveFolderTree, which calls itself for the
 * names it finds and ignores failures, so what cannot be removed stays behind silently.
 * FindManifest takes the META-INF spellings in the order MatchingNames gives them and stops at the
 * first that holds a manifest.
 */
#include "descriptor/private_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "descriptor/in_out_error.h"
#include "platform/paths.h"

namespace velmaret {

TPrivateFolder::TPrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string folder = base && *base ? base : "/tmp";
  std::string pattern = IncludeTrailingPathDelimiter(folder) + "velmaret-jad-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) RaiseInOutError(errno, pattern);
  path_ = std::string(name.data()) + "/";
}

TPrivateFolder::~TPrivateFolder() { RemoveFolderTree(path_); }

void RemoveFolderTree(const std::string& path) {
  // With a trailing "/" lstat would follow a link to a folder, and the link's target would be
  // emptied.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    ::unlink(folder.c_str());
    return;
  }
  // Extracted folders may have lost their owner's rights; the owner can always give them back.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(folder.c_str(), st.st_mode | S_IRWXU);
  if (DIR* dir = ::opendir(folder.c_str())) {
    // The names are collected first, so that no directory stays open during the recursion and none
    // changes while it is being read.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) RemoveFolderTree(folder + "/" + name);
  }
  ::rmdir(folder.c_str());
}

namespace {

// Names in folder equal to name ignoring ASCII case, of the wanted kind; the exact spelling first.
std::vector<std::string> MatchingNames(const std::string& folder, const std::string& name,
                                       bool wantFolder) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* e = ::readdir(dir)) {
    std::string entry = e->d_name;
    if (!SameTextAscii(entry, name)) continue;
    struct stat st {};
    if (::lstat((folder + entry).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) == wantFolder) found.push_back(entry);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
    // Byte order after the exact spelling makes the result independent of readdir's order:
    // META-INF, META-inf, meta-inf.
    if ((a == name) != (b == name)) return a == name;
    return a < b;
  });
  return found;
}

}  // namespace

std::string FindManifest(const std::string& folder) {
  const std::string kFolder = "META-INF";
  const std::string kFile = "MANIFEST.MF";
  std::vector<std::string> folders = MatchingNames(folder, kFolder, true);
  for (const std::string& candidate : folders) {
    std::vector<std::string> files = MatchingNames(folder + candidate + "/", kFile, false);
    if (!files.empty()) return folder + candidate + "/" + files.front();
  }
  // No manifest was found, so this path is only for the caller's failing open: a lone empty
  // "meta-inf" gives "meta-inf/MANIFEST.MF".
  return folder + (folders.empty() ? kFolder : folders.front()) + "/" + kFile;
}

}  // namespace velmaret
