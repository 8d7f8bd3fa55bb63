#pragma once

#include <cstddef>
#include <string_view>

namespace velmaret {

// Where the first byte lies that does not begin a valid UTF-8 character (overlong forms,
// surrogates and values above U+10FFFF are not valid); npos when the whole text is valid.
size_t InvalidUtf8At(std::string_view text);

}  // namespace velmaret
