#pragma once

#include "platform/exception.h"

namespace velmaret {

// A key, certificate or keystore that cannot be used for signing, with the reason in words.
class ESigningError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace velmaret
