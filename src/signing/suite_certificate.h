#pragma once

#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace velmaret {

// What a certificate says of itself, as `certs` shows it.
struct TCertificateInfo {
  std::string subject;  // RFC 2253 form, most specific part first: "CN=Me,O=Us"
  std::string issuer;
  std::string notBefore;  // "2027-01-05 04:53:00 UTC"
  std::string notAfter;
  std::string keyType;  // "RSA", "EC", ...
  int keyBits = 0;
  std::string sha1;  // of the DER bytes, as "AB:CD:..."
};

// One X.509 certificate of a suite's chain (a MIDlet-Certificate-<n>-<m> value, or one read
// from PEM). Copies share the certificate.
class TSuiteCertificate {
 public:
  // A certificate from its DER bytes, or from the base64 text of them; none when it does not
  // parse.
  static std::optional<TSuiteCertificate> FromDer(const std::string& der);
  static std::optional<TSuiteCertificate> FromBase64(const std::string& text);
  explicit TSuiteCertificate(X509* owned);

  X509* Get() const { return cert_.get(); }
  std::string Der() const;
  TCertificateInfo Info() const;

  // Whether issuer's subject names this certificate's issuer and issuer's key signed it.
  bool IsIssuedBy(const TSuiteCertificate& issuer) const;
  bool IsSelfIssued() const { return IsIssuedBy(*this); }
  // Whether `when` lies within the certificate's validity.
  bool IsValidAt(std::time_t when) const;
  // Whether it has not yet begun (else, when not valid, it has expired).
  bool BeginsAfter(std::time_t when) const;
  bool SameAs(const TSuiteCertificate& other) const;

 private:
  std::shared_ptr<X509> cert_;
};

}  // namespace velmaret
