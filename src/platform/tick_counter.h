#pragma once

#include <cstdint>

namespace velmaret {

// Milliseconds of a monotonic clock, modulo 2^32 (differences are taken modulo 2^32 as well).
uint32_t GetTickCount();

}  // namespace velmaret
