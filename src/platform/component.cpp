#include "platform/component.h"

#include <algorithm>

namespace velmaret {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->owned_.push_back(this);
}

TComponent::~TComponent() {
  // Children first, newest first; each child unregisters itself as it goes.
  while (!owned_.empty()) delete owned_.back();
  if (owner_) {
    auto& list = owner_->owned_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

}  // namespace velmaret
