#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmaret {

// Standard base64 (RFC 4648) on one line, with padding.
std::string Base64Encode(std::string_view bytes);
// The bytes of a base64 text; spaces, tabs and line ends in it are skipped. None when it is not
// base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace velmaret
