#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "archive/component_types.h"

namespace velmaret {

// A list of wildcard masks (FileSpec, ExcludeSpec) that stamps every change with a new version,
// so that what a selection learnt of it can tell, by the version alone, that it is out of date.
// Versions are unique across all lists, and a copy keeps the version of what it copies: equal
// versions mean equal masks.
class TMaskList {
 public:
  TMaskList() = default;
  TMaskList(TStrings masks) : masks_(std::move(masks)), version_(NewVersion()) {}
  TMaskList(std::initializer_list<std::string> masks) : TMaskList(TStrings(masks)) {}
  TMaskList(const TMaskList&) = default;
  TMaskList& operator=(const TMaskList&) = default;
  TMaskList(TMaskList&& other) noexcept
      : masks_(std::move(other.masks_)), version_(other.version_) {
    other.Emptied();
  }
  TMaskList& operator=(TMaskList&& other) noexcept {
    if (this != &other) {
      masks_ = std::move(other.masks_);
      version_ = other.version_;
      other.Emptied();
    }
    return *this;
  }

  const TStrings& Masks() const { return masks_; }
  operator const TStrings&() const { return masks_; }
  size_t size() const { return masks_.size(); }
  bool empty() const { return masks_.empty(); }
  const std::string& operator[](size_t index) const { return masks_[index]; }
  TStrings::const_iterator begin() const { return masks_.begin(); }
  TStrings::const_iterator end() const { return masks_.end(); }
  friend bool operator==(const TMaskList& list, const TStrings& masks) {
    return list.masks_ == masks;
  }

  void clear() {
    masks_.clear();
    version_ = NewVersion();
  }
  void push_back(std::string mask) {
    masks_.push_back(std::move(mask));
    version_ = NewVersion();
  }
  // Appends c to the mask at index.
  void Append(size_t index, char c) {
    masks_[index].push_back(c);
    version_ = NewVersion();
  }

  // Changes with every change of the masks; 0 for a list that was never given any.
  uint64_t Version() const { return version_; }

 private:
  static uint64_t NewVersion();
  void Emptied() {
    masks_.clear();
    version_ = NewVersion();
  }

  TStrings masks_;
  uint64_t version_ = 0;
};

}  // namespace velmaret
