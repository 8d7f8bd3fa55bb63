#pragma once

#include <string>

#include "support/test_support.h"

namespace velmaret::test {

// Keys and certificates made with the openssl command and keytool, in a folder of their own:
// - root.pem, root.key: a self-signed CA; other-root.pem: another, which signed nothing here;
// - signer.key (PEM, not encrypted), signer.pem (issued by the root, valid now), chain.pem
//   (signer.pem then root.pem), signer-enc.key (the same key, encrypted with kPassword);
// - expired.pem: a certificate for signer.key from the root that ended in 2021;
// - other.key, other.pem: a key and certificate that belong to nothing else; ec.key, ec.pem: an
//   EC key and its self-signed certificate;
// - store.p12: keytool's PKCS#12 keystore with the entry "suite" (storepass kPassword), whose
//   certificate is suite.pem; two.p12: the entries "first" and "second" (kPassword);
//   legacy.p12: signer.key with signer.pem and root.pem, in the RC2 and 3DES of older tools;
// - password.txt: kPassword and a line end; wrong.txt: another password.
class TestKeys {
 public:
  static constexpr const char* kPassword = "s3cret-Pa55";
  TestKeys();
  std::string operator/(const std::string& name) const { return dir_ / name; }
  const std::string& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
};

// The keys, made once for a test program (keytool takes a while).
const TestKeys& SharedTestKeys();

}  // namespace velmaret::test
