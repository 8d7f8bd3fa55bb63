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

// Adds the JARs of one folder and its subfolders, unsorted.
void WalkFolder(const std::string& folder, std::vector<std::string>& jars,
                const TUnreadableFolder& onUnreadable) {
  std::vector<TFolderEntry> entries;
  if (!ListFolder(folder, entries)) {
    if (onUnreadable) onUnreadable(folder, errno);
    return;
  }
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  for (const TFolderEntry& e : entries) {
    std::string path = prefix + e.name;
    switch (e.kind) {
      case TEntryKind::Folder:
        WalkFolder(path, jars, onUnreadable);
        break;
      case TEntryKind::File:
        if (IsJarName(e.name)) jars.push_back(std::move(path));
        break;
      case TEntryKind::Link:
        // A link to a file counts as that file; a link to a folder is not followed.
        if (IsJarName(e.name) && IsRegularFile(path)) jars.push_back(std::move(path));
        break;
      case TEntryKind::Other:
        break;
    }
  }
}

}  // namespace

std::vector<std::string> CollectJars(const std::vector<std::string>& paths, bool onlyJarNames,
                                     const TUnreadableFolder& onUnreadable) {
  std::vector<std::string> jars;
  for (const std::string& path : paths) {
    if (!path.empty() && DirectoryExists(path)) {
      size_t first = jars.size();
      WalkFolder(path, jars, onUnreadable);
      std::sort(jars.begin() + static_cast<std::ptrdiff_t>(first), jars.end());
    } else if (!onlyJarNames || IsJarName(path)) {
      jars.push_back(path);
    }
  }
  return jars;
}

}  // namespace velmaret
