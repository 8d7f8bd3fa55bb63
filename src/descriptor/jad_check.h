#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "archive/unzip/un_zip.h"
#include "descriptor/device_profile.h"
#include "descriptor/jad_finding.h"
#include "signing/trust_store.h"

namespace velmaret {

// What checking one path found, and which files it took.
struct TSuiteCheck {
  std::string descriptor;             // the .jad that was checked; empty when there was none
  std::string jar;                    // the JAR it was checked with, or the one that is missing
  bool jarFound = false;              // false when the JAR is missing (a finding says so)
  std::vector<TJadFinding> findings;  // the descriptor's, then the manifest's, then the JAR's
  int errors = 0;                     // all errors found, also those not kept in findings
  int warnings = 0;
};

// What a suite is checked for.
struct TCheckOptions {
  TDeviceProfile device = {};
  // The roots that the device trusts; null when they are not known, and a signed suite then
  // gets a note that its trust was not checked.
  const TTrustStore* trust = nullptr;
  std::time_t now = 0;  // when certificates must be valid; 0: the current time
};

// Checks a MIDlet suite for what MIDP 2.0 installers refuse or take otherwise than meant, as
// findings. A .jad (by its name) is checked with the JAR that its MIDlet-Jar-URL names (relative
// to the .jad's folder; for an absolute URL, the JAR beside it with the same stem, else the one
// beside it named like the URL's last part: see JarOfDescriptor); any other
// path is a JAR, checked with its manifest and the .jad beside it when there is one. The JAR is
// read through unJar (see TJarContents for what that changes); nothing is written.
//
// An error is what an installer refuses, with the status it reports; what JSR 118 forbids but
// installers take is a warning. Checks, by tag: syntax, required, size, identity, signed
// (override when unsigned), version, midlet, profile, data-size, reserved; signature, chain
// and trust for a signed suite; and jar (the JAR is missing, not a ZIP archive, damaged, or
// has no manifest), url (a Windows path for a URL, or the .jad beside a JAR names another JAR)
// and limit (a file over the reading bound). A file that the check needs and cannot read raises
// EInOutError whose message names it; so does a folder.
TSuiteCheck CheckSuite(const std::string& path, TUnJar& unJar, const TCheckOptions& options = {});

// The first error of a check, or null when it found none: the suite installs.
const TJadFinding* FirstError(const TSuiteCheck& check);

// A descriptor that is not on disk yet, and what its writer read of the JAR already.
struct TBuiltSuite {
  std::string descriptorPath;   // where it goes
  std::string descriptorBytes;  // its text
  // The manifest's stored name and decoded bytes; the check reads the JAR's when name is empty.
  std::string manifestName;
  std::string manifestBytes;
  int64_t jarSize = 0;  // the JAR's size as the writer read it
};

// Checks a JAR with a descriptor that is not on disk yet, as if it stood at its path. Nothing
// is written.
TSuiteCheck CheckBuiltSuite(const std::string& jarPath, const TBuiltSuite& suite, TUnJar& unJar,
                            const TCheckOptions& options = {});

}  // namespace velmaret
