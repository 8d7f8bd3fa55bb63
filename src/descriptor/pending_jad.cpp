#include "descriptor/pending_jad.h"

#include "descriptor/descriptor_target.h"

namespace velmaret {

TPendingJad::TPendingJad(std::unique_ptr<TDescriptorTarget> target) : target_(std::move(target)) {}
TPendingJad::TPendingJad(TPendingJad&& other) noexcept = default;
TPendingJad& TPendingJad::operator=(TPendingJad&& other) noexcept = default;
TPendingJad::~TPendingJad() = default;

const std::string& TPendingJad::DescriptorPath() const {
  static const std::string kNone;
  return target_ ? target_->DescriptorPath() : kNone;
}

void TPendingJad::Commit() {
  if (target_) target_->Commit();
}

void TPendingJad::Rewrite(const std::function<std::string(const std::string&)>& change) {
  if (target_) target_->Rewrite(change);
}

}  // namespace velmaret
