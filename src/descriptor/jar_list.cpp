#include "descriptor/jar_list.h"

#include <algorithm>

namespace velmaret {

std::string TJarList::Path(size_t index) const {
  const TEntry& e = entries_[index];
  std::string path = e.folder == kNoFolder ? std::string() : folders_[e.folder];
  path.append(blocks_[e.block], e.offset, e.length);
  return path;
}

void TJarList::Add(std::string_view path) { AddInFolder(kNoFolder, path); }

uint32_t TJarList::AddFolder(std::string folder) {
  folders_.push_back(std::move(folder));
  return static_cast<uint32_t>(folders_.size() - 1);
}

void TJarList::AddInFolder(uint32_t folder, std::string_view name) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < name.size()) {
    // Blocks grow from small ones to kBlock, so that a few JARs take little memory.
    const size_t last = blocks_.empty() ? kFirstBlock / 2 : blocks_.back().capacity();
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(std::min(kBlock, 2 * last), name.size()));
  }
  std::string& block = blocks_.back();
  entries_.push_back({folder, static_cast<uint32_t>(blocks_.size() - 1),
                      static_cast<uint32_t>(block.size()), static_cast<uint32_t>(name.size())});
  block.append(name);
}

}  // namespace velmaret
