#pragma once

#include <string>

#include "support/test_support.h"

namespace velmaret::test {

// SHA-256 of data as lower-case hex, for comparing decoded content with the fixtures' index.
std::string Sha256Hex(const Bytes& data);

}  // namespace velmaret::test
