#pragma once

#include <string>

#include "support/test_support.h"

namespace velmaret::test {

// A manifest of a suite that installs, with the given name and any further lines.
std::string SuiteManifest(const std::string& name, const std::string& more = "");
// A JAR with that manifest and one class.
Bytes SuiteJar(const std::string& manifest);

// A folder of suites to serve, and what lies around it:
//   Chess.jar                   installs
//   sub/My Game ü.jar           installs; its name needs encoding
//   sub/broken.jar              has no MIDlet-Vendor: will not install
//   sub/Chess.jad               a descriptor of its own beside no JAR
//   notes.txt, .hidden/h.jar, .h.jar
//   away.jar -> ../outside/o.jar, awaydir -> ../outside (links that lead out)
//   inside.jar -> Chess.jar     a link that stays inside
// with ../outside/o.jar beside the folder.
class SuiteFolder {
 public:
  SuiteFolder();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  TempDir base_;
  std::string path_;
};

}  // namespace velmaret::test
