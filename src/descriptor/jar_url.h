#pragma once

#include <string>

namespace velmaret {

// A file name as a relative MIDlet-Jar-URL keeps it: as it stands, spaces and letters outside
// ASCII included, so that installers that look the file up by name find it; only control
// characters (below 0x20, and 0x7F) become %XX, so that no name breaks the line.
std::string RelativeUrlSegment(const std::string& name);

// A name as one segment of a URI path: every byte but the unreserved characters and
// !$&'()*+,;=:@ as %XX.
std::string EncodedUrlSegment(const std::string& name);

// Whether text is an absolute http or https URL with a host.
bool IsHttpUrl(const std::string& text);
// Whether a URL is absolute: a scheme of two or more letters, then "://".
bool HasUrlScheme(const std::string& url);

// The URL of a JAR below base: base, "/" unless it ends in one, the encoded file name.
std::string UrlBelowBase(const std::string& base, const std::string& jarFileName);

// The relative URL from a descriptor's folder to a JAR, both as paths ("/" between folders;
// relative ones taken from the current folder), its segments as RelativeUrlSegment gives them.
std::string RelativeJarUrl(const std::string& descriptorPath, const std::string& jarPath);

}  // namespace velmaret
