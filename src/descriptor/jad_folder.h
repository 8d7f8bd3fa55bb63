#pragma once

#include <memory>
#include <string>

#include "platform/file_handle.h"

namespace velmaret {

// The handle of the folder a descriptor is made in. While a TJadFolderScope lives in the
// calling thread, the last folder opened stays open for the next descriptor of that same
// folder, so a batch over the JARs of one folder opens it once. Without a scope every call
// opens the folder anew. The handle is shared with the descriptors that use it and closed when
// the last of them and the scope let it go.
class TJadFolderScope {
 public:
  TJadFolderScope();
  ~TJadFolderScope();
  TJadFolderScope(const TJadFolderScope&) = delete;
  TJadFolderScope& operator=(const TJadFolderScope&) = delete;

 private:
  bool outer_;  // this scope started the thread's holding (scopes may nest)
};

// The folder named as given (a link to it followed, as its name is the caller's). Not open
// (errno set) when it cannot be opened; a failure is not kept.
std::shared_ptr<const TFileHandle> OpenJadFolder(const std::string& folder);

}  // namespace velmaret
