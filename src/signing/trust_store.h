#pragma once

#include <string>
#include <vector>

#include "signing/suite_certificate.h"

namespace velmaret {

// The root certificates a device trusts.
class TTrustStore {
 public:
  // Every PEM certificate in a file, or in the regular files of a folder (not below it; files
  // without one are passed over). Raises ESigningError naming the path when it cannot be read,
  // or when a file named on its own is not empty and holds no certificate.
  static TTrustStore Load(const std::string& path);

  const std::vector<TSuiteCertificate>& Roots() const { return roots_; }
  // Whether a chain (signer first) ends at one of the roots: its last certificate is a root,
  // or was issued by one.
  bool Trusts(const std::vector<TSuiteCertificate>& chain) const;

 private:
  std::vector<TSuiteCertificate> roots_;
};

// The PEM certificates in a text, in order.
std::vector<TSuiteCertificate> PemCertificates(const std::string& text);

// A whole file's bytes; raises ESigningError "PATH: reason" when it cannot be read.
std::string ReadSigningFile(const std::string& path);

}  // namespace velmaret
