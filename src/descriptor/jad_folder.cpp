/*
 * Opens folders by name and, while a TJadFolderScope lives, lets its thread reuse the handle it
 * opened last.
 */
#include "descriptor/jad_folder.h"

#include "platform/file_replace.h"

namespace velmaret {

namespace {

struct THeldFolder {
  bool active = false;
  std::string path;
  std::shared_ptr<const TFileHandle> handle;
};

thread_local THeldFolder tHeld;

}  // namespace

TJadFolderScope::TJadFolderScope() : outer_(!tHeld.active) { tHeld.active = true; }

TJadFolderScope::~TJadFolderScope() {
  // An inner scope leaves the held folder for the outermost one to release.
  if (outer_) tHeld = THeldFolder();
}

std::shared_ptr<const TFileHandle> OpenJadFolder(const std::string& folder) {
  if (tHeld.active && tHeld.handle && tHeld.path == folder) return tHeld.handle;
  auto handle = std::make_shared<const TFileHandle>(OpenFolder(folder));
  if (tHeld.active && handle->IsOpen()) {
    // A different folder takes the place of the held one.
    tHeld.path = folder;
    tHeld.handle = handle;
  }
  return handle;
}

}  // namespace velmaret
