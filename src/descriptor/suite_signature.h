#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "descriptor/attribute_reader.h"
#include "descriptor/jad_finding.h"
#include "signing/trust_store.h"

namespace velmaret {

// A descriptor's MIDlet-Certificate-<n>-<m> attributes: by chain n, then by place m.
using TCertificateAttributes = std::map<int64_t, std::map<int64_t, const TAttribute*>>;
TCertificateAttributes CertificateAttributes(const TAttributeReader& descriptor);

// What a signed suite needs for a device to install it as signed, as findings on the
// descriptor: MIDlet-Jar-RSA-SHA1 verifies over the JAR's bytes with the key of
// MIDlet-Certificate-1-1 ("signature"); each certificate of chain 1 parses, is issued by the
// next, and is valid at `now` ("chain"); the chain ends at a root of trust, when that is
// given, else a note says that its trust was not checked ("trust"); and MIDlet-Permissions and
// -Permissions-Opt are not in the descriptor alone ("signed", 905). Errors are 909 unless
// said otherwise. jarPath is empty when there is no JAR; manifest is null when it was not read.
// Nothing happens for a suite without MIDlet-Jar-RSA-SHA1.
void CheckSuiteSignature(const TAttributeReader& descriptor, const std::string& descriptorFile,
                         const TAttributeReader* manifest, const std::string& jarPath,
                         const TTrustStore* trust, std::time_t now, TFindingList& findings);

}  // namespace velmaret
