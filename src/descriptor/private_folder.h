#pragma once

#include <string>

namespace velmaret {

// A folder of its own under the system's temporary folder (TMPDIR, else /tmp), made with
// mkdtemp (so only this user can enter it) and removed with everything in it when the object
// goes. Creating it raises the input/output error of mkdtemp.
class TPrivateFolder {
 public:
  TPrivateFolder();
  ~TPrivateFolder();
  TPrivateFolder(const TPrivateFolder&) = delete;
  TPrivateFolder& operator=(const TPrivateFolder&) = delete;

  // The folder's path with a trailing "/".
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Removes a folder and everything below it; symbolic links are removed, never followed.
void RemoveFolderTree(const std::string& path);

// The path of the manifest extracted below folder (which ends with "/"): META-INF/MANIFEST.MF,
// each part found whatever its ASCII letter case (the exact spelling first). A part that is not
// there keeps its upper-case spelling, so opening the path tells a missing folder from a missing
// file.
std::string FindManifest(const std::string& folder);

}  // namespace velmaret
