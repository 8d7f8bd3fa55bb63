/*
 * Keeps a prepared descriptor's target, path and outcome together until Commit passes the call on.
 */
#include "descriptor/pending_jad.h"

#include "descriptor/descriptor_target.h"

namespace velmaret {

TPendingJad::TPendingJad(std::unique_ptr<TDescriptorTarget> target, std::string descriptorPath,
                         TJadOutcome outcome)
    : target_(std::move(target)),
      descriptorPath_(std::move(descriptorPath)),
      outcome_(std::move(outcome)) {}
// Defaulted here because the header only declares TDescriptorTarget, and unique_ptr needs the
// whole type to delete it.
TPendingJad::TPendingJad(TPendingJad&& other) noexcept = default;
TPendingJad& TPendingJad::operator=(TPendingJad&& other) noexcept = default;
TPendingJad::~TPendingJad() = default;

void TPendingJad::Commit() {
  if (target_) target_->Commit();
}

}  // namespace velmaret
