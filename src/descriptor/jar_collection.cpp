#include "descriptor/jar_collection.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace velmaret {

bool IsJarName(const std::string& path) {
  if (path.size() < 4) return false;
  const char* end = path.data() + path.size() - 4;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return end[0] == '.' && lower(end[1]) == 'j' && lower(end[2]) == 'a' && lower(end[3]) == 'r';
}

namespace {

// Adds the JARs of one folder and its subfolders in byte order of their paths. Each folder's
// entries are taken in the order of their names, a subfolder's name with the "/" that follows it
// in its files' paths: so the walk meets the paths in their own byte order.
void WalkFolder(const std::string& folder, TJarList& jars, const TUnreadableFolder& onUnreadable) {
  std::vector<TFolderEntry> entries;
  if (!ListFolder(folder, entries)) {
    if (onUnreadable) onUnreadable(folder, errno);
    return;
  }
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  auto key = [](const TFolderEntry& e) {
    return e.kind == TEntryKind::Folder ? e.name + "/" : e.name;
  };
  std::vector<std::pair<std::string, size_t>> order;
  order.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const TFolderEntry& e = entries[i];
    if (e.kind == TEntryKind::Folder || (e.kind != TEntryKind::Other && IsJarName(e.name)))
      order.emplace_back(key(e), i);
  }
  std::sort(order.begin(), order.end());
  uint32_t here = UINT32_MAX;  // the folder's number in jars, once it has a JAR
  for (const auto& [name, i] : order) {
    const TFolderEntry& e = entries[i];
    switch (e.kind) {
      case TEntryKind::Folder:
        WalkFolder(prefix + e.name, jars, onUnreadable);
        continue;
      case TEntryKind::Link:
        // A link to a file counts as that file; a link to a folder is not followed.
        if (!IsRegularFile(prefix + e.name)) continue;
        break;
      default:
        break;
    }
    if (here == UINT32_MAX) here = jars.AddFolder(prefix);
    jars.AddInFolder(here, e.name);
  }
}

}  // namespace

void AddJars(const std::string& path, bool onlyJarNames, const TUnreadableFolder& onUnreadable,
             TJarList& jars) {
  if (!path.empty() && DirectoryExists(path))
    WalkFolder(path, jars, onUnreadable);
  else if (!onlyJarNames || IsJarName(path))
    jars.Add(path);
}

TJarList CollectJarList(const std::vector<std::string>& paths, bool onlyJarNames,
                        const TUnreadableFolder& onUnreadable) {
  TJarList jars;
  for (const std::string& path : paths) AddJars(path, onlyJarNames, onUnreadable, jars);
  return jars;
}

std::vector<std::string> CollectJars(const std::vector<std::string>& paths, bool onlyJarNames,
                                     const TUnreadableFolder& onUnreadable) {
  const TJarList list = CollectJarList(paths, onlyJarNames, onUnreadable);
  std::vector<std::string> jars;
  jars.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) jars.push_back(list.Path(i));
  return jars;
}

}  // namespace velmaret
