#pragma once

#include <cstdint>
#include <string>

namespace velmaret {

// What the server knows of one suite below its folder.
struct TServedSuite {
  std::string relativePath;  // of the JAR, from the folder ("sub/game.jar")
  int64_t size = 0;          // of the JAR in bytes
  std::string name;          // MIDlet-Name, MIDlet-Version, MIDlet-Vendor; empty when missing
  std::string version;
  std::string vendor;
  // The descriptor as jad would write it beside the JAR, updated from the .jad there; empty
  // when none can be written. Its MIDlet-Jar-URL is not the served one.
  std::string descriptor;
  bool isSigned = false;   // the descriptor carries MIDlet-Jar-RSA-SHA1
  bool hasNotify = false;  // the descriptor carries MIDlet-Install-Notify
  // Why a device would not install it: the first error of the suite check with its status, or
  // why no descriptor could be written; empty when nothing stands in the way.
  std::string problem;
};

// Makes a suite's entry from its JAR (the file jarFile, at relativePath below the served
// folder) and the .jad beside it. Nothing is written beside the JAR: the descriptor is made and
// checked in a private temporary folder that is removed again.
TServedSuite DescribeSuite(const std::string& jarFile, const std::string& relativePath);

}  // namespace velmaret
