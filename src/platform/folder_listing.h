#pragma once

#include <string>
#include <vector>

namespace velmaret {

// What a folder entry is, seen without following it when it is a symbolic link.
enum class TEntryKind { File, Folder, Link, Other };

struct TFolderEntry {
  std::string name;  // the name inside the folder, never "." or ".."
  TEntryKind kind;
};

// Lists a folder's entries in the order the system gives them. False (errno set) when the
// folder cannot be read.
bool ListFolder(const std::string& path, std::vector<TFolderEntry>& entries);

// Whether a path names a regular file, following links (a link to a file is a file).
bool IsRegularFile(const std::string& path);

}  // namespace velmaret
