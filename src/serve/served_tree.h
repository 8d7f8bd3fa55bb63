#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmaret {

// The JARs below a folder that the server hands out, and nothing else. A JAR is served when its
// path from the folder has no hidden part (a name beginning with "."), goes through no link to a
// folder, and names a regular file that, followed through a link, stays inside the folder: the
// JARs that jad takes for the folder, less hidden ones and links that lead out of it.
class TServedTree {
 public:
  // Raises Exception ("DIR: No such file or directory", "DIR: is not a folder").
  explicit TServedTree(const std::string& folder);

  // The folder with every link resolved.
  const std::string& Root() const { return root_; }

  // The served JARs as paths relative to the folder, in the order jad takes them.
  std::vector<std::string> Jars() const;
  // The file of a relative path ("sub/game.jar") when it is a served JAR.
  std::optional<std::string> JarFile(const std::string& relative) const;
  // The served JAR whose descriptor a relative path names ("sub/game.jad" for sub/game.jar or
  // sub/game.JAR; the first in byte order when there are several), as a relative path.
  std::optional<std::string> JarOfDescriptor(const std::string& relative) const;

 private:
  // Whether the folders of a relative path are real folders below the root, and its file name
  // is not hidden.
  bool PlainPath(const std::string& relative) const;

  std::string root_;
};

}  // namespace velmaret
