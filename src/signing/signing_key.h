#pragma once

#include <functional>
#include <string>
#include <vector>

#include "signing/openssl_handles.h"
#include "signing/secret_text.h"
#include "signing/suite_certificate.h"

namespace velmaret {

// Where a signing key and its certificates come from.
struct TSigningKeySource {
  std::string keyPath;   // a PEM private key (encrypted or not) or a PKCS#12 keystore
  std::string certPath;  // PEM certificates, the signer first; needed with a PEM key, and with a
                         // keystore it stands for the keystore's chain. Empty: none
  std::string alias;     // the keystore entry to use when it holds several; empty: none
  // The password, asked for only when the key or keystore needs one, and at most once; null
  // when there is none to give.
  std::function<const TSecretText*()> password;
};

// An RSA private key with the certificate chain that goes with it, signer first.
class TSigningKey {
 public:
  // Loads and checks the key and chain. Raises ESigningError with one line that names the file
  // and says why: unreadable or unparsable, a wrong or missing password, a key that is not RSA,
  // a first certificate that does not belong to the key, no entry or several in a keystore.
  static TSigningKey Load(const TSigningKeySource& source);

  EVP_PKEY* Key() const { return key_.get(); }
  const std::vector<TSuiteCertificate>& Chain() const { return chain_; }

 private:
  TEvpPkeyPtr key_;
  std::vector<TSuiteCertificate> chain_;
};

}  // namespace velmaret
