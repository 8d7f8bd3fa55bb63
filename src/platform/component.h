#pragma once

#include <memory>
#include <string>
#include <vector>

namespace velmaret {

// A non-visual part with an owner: the owner frees the components it owns when it is freed.
// Owner() is the component model's; nothing here asks for it.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  std::string Name;

 private:
  TComponent* owner_;
  std::vector<TComponent*> owned_;
};

}  // namespace velmaret
