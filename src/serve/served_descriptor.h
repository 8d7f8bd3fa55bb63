#pragma once

#include <string>

#include "serve/served_suite.h"

namespace velmaret {

// Where install reports for a suite go, below the server's address.
constexpr char kInstallReportPath[] = "install-report/";

// The descriptor as the server hands it out, for a server reached at base ("http://host:port",
// or the URL given for it, without a trailing "/"): MIDlet-Jar-URL is the JAR's absolute URL,
// each part of its path encoded as a URI path segment, and MIDlet-Install-Notify, pointing to
// this server, follows it unless the suite is signed or names a notify address of its own.
std::string ServedDescriptor(const TServedSuite& suite, const std::string& base);

}  // namespace velmaret
