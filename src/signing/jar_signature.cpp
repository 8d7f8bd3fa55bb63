#include "signing/jar_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace velmaret {
namespace {

struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct EvpPkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};

// Decodes base64, allowing the spaces, tabs and line breaks that some tools put into long
// values. Empty on any other character or a wrong length.
std::vector<unsigned char> DecodeBase64(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
  if (clean.empty() || clean.size() % 4 != 0) return {};
  std::vector<unsigned char> out(clean.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return {};
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t padding = 0;
  if (clean.back() == '=') ++padding;
  if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++padding;
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

}  // namespace

bool JarSignatureVerifies(const std::string& jarPath, const std::string& signatureBase64,
                          const std::string& certificateBase64) {
  std::vector<unsigned char> signature = DecodeBase64(signatureBase64);
  std::vector<unsigned char> der = DecodeBase64(certificateBase64);
  if (signature.empty() || der.empty()) return false;

  const unsigned char* p = der.data();
  std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return false;
  std::unique_ptr<EVP_PKEY, EvpPkeyFree> key(X509_get_pubkey(cert.get()));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;

  std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
    return false;

  int fd = ::open(jarPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<unsigned char> buffer(1 << 16);
  bool readOk = true;
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readOk = false;
      break;
    }
    if (got == 0) break;
    if (EVP_DigestVerifyUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got)) != 1) {
      readOk = false;
      break;
    }
  }
  ::close(fd);
  if (!readOk) return false;
  return EVP_DigestVerifyFinal(ctx.get(), signature.data(), signature.size()) == 1;
}

}  // namespace velmaret
