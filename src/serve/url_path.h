#pragma once

#include <optional>
#include <string>

namespace velmaret {

// A relative path of "/"-separated names, each encoded as a URI path segment (every byte but the
// unreserved characters and !$&'()*+,;=:@ as %XX), so that no name can end the segment, the
// path or the line.
std::string EncodePath(const std::string& relativePath);

// A request's path with its %XX escapes decoded; none for a "%" without two hex digits after it
// and for a NUL byte, plain or escaped, which no file name can hold.
std::optional<std::string> DecodePath(const std::string& path);

}  // namespace velmaret
