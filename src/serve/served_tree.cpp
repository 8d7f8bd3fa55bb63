/*
 * Decides which paths below one folder name a served JAR. The constructor resolves the root once,
 * and later checks compare against that resolved text. PlainPath vets the folders of a path and
 * JarFile then looks at the file itself. JarOfDescriptor and Jars pass their candidates through
 * JarFile, so a listing and a single request follow the same rule.
 */
#include "serve/served_tree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "descriptor/create_jad.h"
#include "descriptor/jar_collection.h"
#include "descriptor/suite_files.h"
#include "platform/exception.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"

namespace velmaret {

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string result(real);
  std::free(real);
  return result;
}

}  // namespace

TServedTree::TServedTree(const std::string& folder) {
  std::optional<std::string> real = RealPath(folder);
  if (!real) throw Exception(folder + ": " + std::strerror(errno));
  struct stat st;
  if (stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw Exception(folder + ": is not a folder");
  root_ = *real;
}

bool TServedTree::PlainPath(const std::string& relative) const {
  if (relative.empty()) return false;
  std::string path = root_;
  size_t start = 0;
  while (true) {
    size_t slash = relative.find('/', start);
    // Without a further slash the count is larger than what remains, and substr stops at the end:
    // "sub/game.jar" gives "sub", then "game.jar".
    std::string part = relative.substr(start, slash - start);
    // Empty parts, ".", ".." and every hidden name are refused alike.
    if (part.empty() || part[0] == '.' || part.find('\0') != std::string::npos) return false;
    // The last part is checked by name only; whether the file exists is left to the caller.
    if (slash == std::string::npos) return true;
    path += "/" + part;
    struct stat st;
    // lstat does not follow links, so a link to a folder is refused here.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    start = slash + 1;
  }
}

std::optional<std::string> TServedTree::JarFile(const std::string& relative) const {
  if (!IsJarName(relative) || !PlainPath(relative)) return std::nullopt;
  const std::string path = root_ + "/" + relative;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return path;
  if (!S_ISLNK(st.st_mode)) return std::nullopt;
  // A link is served when the file it leads to is inside the folder.
  std::optional<std::string> target = RealPath(path);
  // The slash at the end keeps siblings out: for the root "/srv/games", the target
  // "/srv/games2/a.jar" does not begin with "/srv/games/".
  const std::string inside = root_ == "/" ? root_ : root_ + "/";
  if (!target || target->compare(0, inside.size(), inside) != 0) return std::nullopt;
  if (stat(target->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return path;
}

std::optional<std::string> TServedTree::JarOfDescriptor(const std::string& relative) const {
  if (!IsDescriptorName(relative) || !PlainPath(relative)) return std::nullopt;
  const std::string folder = ExtractFilePath(relative);
  const std::string stem =
      ExtractFileName(relative).substr(0, ExtractFileName(relative).size() - 4);
  std::vector<TFolderEntry> entries;
  if (!ListFolder(root_ + "/" + folder, entries)) return std::nullopt;
  std::vector<std::string> names;
  for (const TFolderEntry& e : entries)
    if (IsJarName(e.name) && NameStem(e.name) == stem) names.push_back(e.name);
  // Capitals sort first, so game.JAR is tried before game.jar; a name that JarFile refuses leaves
  // the turn to the next.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    if (JarFile(folder + name)) return folder + name;
  return std::nullopt;
}

std::vector<std::string> TServedTree::Jars() const {
  std::vector<std::string> served;
  for (const std::string& path : CollectJars({root_}, true)) {
    // For the root "/srv/games", 11 characters go and "sub/a.jar" stays; the root "/" already ends
    // in its slash.
    std::string relative = path.substr(root_.size() + (root_.back() == '/' ? 0 : 1));
    if (JarFile(relative)) served.push_back(std::move(relative));
  }
  return served;
}

}  // namespace velmaret
