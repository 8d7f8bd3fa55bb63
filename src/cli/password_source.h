#pragma once

#include <optional>
#include <string>

#include "signing/secret_text.h"

namespace velmaret::cli {

// Where a key's password comes from: the first line of a password file; else the terminal,
// which asks without echo; else there is none. It is read once, when first needed, and is never
// printed.
class TPasswordSource {
 public:
  // passwordFile empty: none. keyName goes into the terminal's question.
  TPasswordSource(std::string passwordFile, std::string keyName)
      : file_(std::move(passwordFile)), keyName_(std::move(keyName)) {}

  // The password, or null when there is none. Raises ESigningError when the password file
  // cannot be read.
  const TSecretText* Get();

 private:
  std::string file_;
  std::string keyName_;
  bool read_ = false;
  std::optional<TSecretText> password_;
};

}  // namespace velmaret::cli
