#pragma once

#include <openssl/evp.h>

#include <string>

namespace velmaret {

// The MIDlet-Jar-RSA-SHA1 value of a JAR: the SHA1withRSA (PKCS#1 v1.5) signature of the whole
// file's bytes, made with key, in base64. Raises ESigningError naming the file when it cannot
// be read or signed.
std::string SignJarFile(const std::string& jarPath, EVP_PKEY* key);

}  // namespace velmaret
