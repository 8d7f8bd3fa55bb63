#pragma once

#include <memory>
#include <string>
#include <vector>

#include "serve/served_suite.h"

namespace velmaret {

// The page at "/": XHTML Mobile Profile that old phone browsers open, with no script, style or
// anything else to fetch. One line per suite: a link to its descriptor with its name, version,
// vendor and size, or, for a suite that would not install, the reason in place of the link.
std::string IndexPage(const std::vector<std::shared_ptr<const TServedSuite>>& suites);

// The page's Content-Type for a browser that sends this Accept header: the WAP type for a
// browser that asks for it, XHTML for one that takes it, else HTML.
std::string IndexContentType(const std::string& accept);

// Text made safe for XML: markup characters as entities, and control characters and bytes
// that are not UTF-8 as U+FFFD, which no XML parser refuses.
std::string XmlText(const std::string& text);

}  // namespace velmaret
