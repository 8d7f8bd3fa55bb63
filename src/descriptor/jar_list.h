#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace velmaret {

// JAR paths in order, held compactly for collections of many thousands: each folder's path once,
// and each JAR by its folder and its name, the names packed in large blocks.
class TJarList {
 public:
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::string Path(size_t index) const;

  // A path as it was given.
  void Add(std::string_view path);
  // A folder whose JARs follow (folder ends with "/"); its number for AddInFolder.
  uint32_t AddFolder(std::string folder);
  void AddInFolder(uint32_t folder, std::string_view name);

 private:
  static constexpr uint32_t kNoFolder = UINT32_MAX;
  static constexpr size_t kBlock = 65536;
  static constexpr size_t kFirstBlock = 512;
  struct TEntry {
    uint32_t folder;
    uint32_t block;
    uint32_t offset;
    uint32_t length;
  };
  std::vector<std::string> folders_;
  std::vector<std::string> blocks_;
  std::deque<TEntry> entries_;  // grows without moving what it holds
};

}  // namespace velmaret
