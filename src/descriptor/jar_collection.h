#pragma once

#include <functional>
#include <string>
#include <vector>

#include "descriptor/jar_list.h"

namespace velmaret {

// Whether a file name ends in ".jar", in any letter case.
bool IsJarName(const std::string& path);

// Called for a folder that could not be read, with the system's error number.
using TUnreadableFolder = std::function<void(const std::string& folder, int error)>;

// The JARs that a list of paths (command-line arguments, dropped files) stands for, in the order
// of the paths. A folder stands for every file in it and below whose name ends in ".jar" in any
// letter case, in byte order of their paths; symbolic links to folders met inside it are not
// followed (a folder named in the list itself is). Any other path stands for itself, or is left
// out when onlyJarNames is set and its name does not end in ".jar".
std::vector<std::string> CollectJars(const std::vector<std::string>& paths, bool onlyJarNames,
                                     const TUnreadableFolder& onUnreadable = {});
// Adds the JARs that one path stands for to jars, as CollectJarList does.
void AddJars(const std::string& path, bool onlyJarNames, const TUnreadableFolder& onUnreadable,
             TJarList& jars);
// The same JARs, held compactly (a collection of 100,000 JARs takes a few MiB). Unreadable
// folders are told in the order of the walk, which is that of the paths.
TJarList CollectJarList(const std::vector<std::string>& paths, bool onlyJarNames,
                        const TUnreadableFolder& onUnreadable = {});

}  // namespace velmaret
