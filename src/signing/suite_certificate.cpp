/*
 * Wraps a parsed X.509 certificate for display, comparison and single checks on issuer and dates.
 * FromBase64 decodes its text and passes the bytes to FromDer, while the constructor takes over an
 * X509 that was parsed elsewhere. The queries are independent of each other, and joining them into
 * a verdict on a chain is left to the callers.
 */
#include "signing/suite_certificate.h"

#include <openssl/asn1.h>
#include <openssl/evp.h>

#include <cstdio>

#include "signing/base64_text.h"
#include "signing/openssl_handles.h"

namespace velmaret {

namespace {

std::string NameText(const X509_NAME* name) {
  TBioPtr out(BIO_new(BIO_s_mem()));
  // UTF-8 as it is, not escaped.
  X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  // The memory still belongs to the BIO and has no closing zero, so it is copied by its size
  // before out goes away.
  long size = BIO_get_mem_data(out.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string TimeText(const ASN1_TIME* time) {
  struct tm parts {};
  if (!ASN1_TIME_to_tm(time, &parts)) return "?";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

}  // namespace

TSuiteCertificate::TSuiteCertificate(X509* owned) : cert_(owned, X509_free) {}

std::optional<TSuiteCertificate> TSuiteCertificate::FromDer(const std::string& der) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(der.data());
  X509* cert = d2i_X509(nullptr, &at, static_cast<long>(der.size()));
  if (!cert) return std::nullopt;
  // Bytes after the certificate mean the value is something else.
  if (at != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    X509_free(cert);
    return std::nullopt;
  }
  return TSuiteCertificate(cert);
}

std::optional<TSuiteCertificate> TSuiteCertificate::FromBase64(const std::string& text) {
  std::optional<std::string> der = Base64Decode(text);
  if (!der) return std::nullopt;
  return FromDer(*der);
}

std::string TSuiteCertificate::Der() const {
  // Starting from null makes i2d_X509 allocate the buffer itself, which is then ours to release
  // with OPENSSL_free.
  unsigned char* bytes = nullptr;
  int n = i2d_X509(cert_.get(), &bytes);
  if (n < 0) return "";
  std::string der(reinterpret_cast<char*>(bytes), static_cast<size_t>(n));
  OPENSSL_free(bytes);
  return der;
}

TCertificateInfo TSuiteCertificate::Info() const {
  TCertificateInfo info;
  info.subject = NameText(X509_get_subject_name(cert_.get()));
  info.issuer = NameText(X509_get_issuer_name(cert_.get()));
  info.notBefore = TimeText(X509_get0_notBefore(cert_.get()));
  info.notAfter = TimeText(X509_get0_notAfter(cert_.get()));
  if (EVP_PKEY* key = X509_get0_pubkey(cert_.get())) {
    const char* type = EVP_PKEY_get0_type_name(key);
    info.keyType = type ? type : "?";
    info.keyBits = EVP_PKEY_get_bits(key);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (X509_digest(cert_.get(), EVP_sha1(), digest, &size)) {
    for (unsigned i = 0; i < size; ++i) {
      char hex[4];
      // A colon, two digits and the closing zero just fill hex; the bytes AB and CD come out as
      // AB:CD.
      std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : ":%02X", digest[i]);
      info.sha1 += hex;
    }
  }
  return info;
}

bool TSuiteCertificate::IsIssuedBy(const TSuiteCertificate& issuer) const {
  // The cheap name comparison comes first. A matching name alone proves nothing, as different keys
  // can carry the same one, so the signature decides.
  if (X509_NAME_cmp(X509_get_issuer_name(cert_.get()), X509_get_subject_name(issuer.cert_.get())) !=
      0)
    return false;
  EVP_PKEY* key = X509_get0_pubkey(issuer.cert_.get());
  return key && X509_verify(cert_.get(), key) == 1;
}

bool TSuiteCertificate::IsValidAt(std::time_t when) const {
  // X509_cmp_time never reports equality: it gives -1 for a time equal to when, and 0 for an
  // error. The certificate is therefore valid from the very second of notBefore, no longer valid
  // at that of notAfter, and invalid if either date cannot be read.
  return X509_cmp_time(X509_get0_notBefore(cert_.get()), &when) < 0 &&
         X509_cmp_time(X509_get0_notAfter(cert_.get()), &when) > 0;
}

bool TSuiteCertificate::BeginsAfter(std::time_t when) const {
  return X509_cmp_time(X509_get0_notBefore(cert_.get()), &when) >= 0;
}

bool TSuiteCertificate::SameAs(const TSuiteCertificate& other) const {
  return X509_cmp(cert_.get(), other.cert_.get()) == 0;
}

}  // namespace velmaret
