#pragma once

#include <string>

namespace velmaret {

// True when signatureBase64 (a MIDlet-Jar-RSA-SHA1 value) is a SHA1withRSA PKCS#1 v1.5 signature
// of the whole file at jarPath, made with the key of certificateBase64 (a MIDlet-Certificate-1-1
// value: base64 DER X.509). False for anything that does not parse or verify.
bool JarSignatureVerifies(const std::string& jarPath, const std::string& signatureBase64,
                          const std::string& certificateBase64);

}  // namespace velmaret
