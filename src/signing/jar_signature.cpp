/*
 * Checks a JAR's RSA-SHA1 signature with the public key of a certificate, both given as base64
 * text. The texts are decoded and the key is taken before the file is opened; the file then goes
 * through the digest in pieces, so a large JAR needs no more memory than a small one. Input that
 * does not decode, a key of another type or a file that does not open gives false, the same answer
 * as a mismatch.
 */
#include "signing/jar_signature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "signing/base64_text.h"

namespace velmaret {
namespace {

// These deleters let unique_ptr release the OpenSSL objects on every early return.
struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

}  // namespace

bool JarSignatureVerifies(const std::string& jarPath, const std::string& signatureBase64,
                          const std::string& certificateBase64) {
  // Long values may be wrapped: the decoder passes over spaces, tabs and line breaks.
  const std::optional<std::string> signature = Base64Decode(signatureBase64);
  const std::optional<std::string> der = Base64Decode(certificateBase64);
  if (!signature || !der || signature->empty() || der->empty()) return false;

  // d2i_X509 moves the pointer it is given, so it gets a separate one.
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der->size())));
  if (!cert) return false;
  // X509_get_pubkey returns a reference of its own, which has to be freed apart from the
  // certificate.
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> key(X509_get_pubkey(cert.get()));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;

  std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
    return false;

  TFileHandle jar(FileOpen(jarPath, fmOpenRead | fmShareDenyNone));
  if (!jar.IsOpen()) return false;
  std::vector<unsigned char> buffer(1 << 16);
  for (int64_t at = 0;;) {
    const int64_t got = FileRead(jar.Fd(), buffer.data(), static_cast<int64_t>(buffer.size()), at);
    if (got <= 0) break;  // the end, or a read that fails: the digest then does not match
    if (EVP_DigestVerifyUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got)) != 1)
      return false;
    at += got;
  }
  // Only 1 means a match; 0 and negative results both become false.
  return EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                               signature->size()) == 1;
}

}  // namespace velmaret
