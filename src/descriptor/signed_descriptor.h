#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "signing/suite_certificate.h"

namespace velmaret {

// Whether an attribute carries a suite's signature: MIDlet-Jar-RSA-SHA1 or a
// MIDlet-Certificate-<n>-<m>.
bool IsSignatureAttribute(std::string_view name);

// The MIDlet-Certificate values of a chain: each certificate's DER in base64.
std::vector<std::string> CertificateValues(const std::vector<TSuiteCertificate>& chain);

// A descriptor's bytes signed: every signature attribute that was there is taken out, and
// MIDlet-Certificate-1-1 ... -1-m (certificates: the chain's values, signer first) and
// MIDlet-Jar-RSA-SHA1 (signature, the JAR's signature in base64) are added after the last
// attribute, each on one line ended by CR LF. The other lines stay as they were.
std::string SignedDescriptor(std::string_view descriptor, const std::string& signature,
                             const std::vector<std::string>& certificates);

}  // namespace velmaret
