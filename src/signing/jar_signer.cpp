/*
 * Streams a JAR through an OpenSSL signing context in pieces of 256 KiB and returns the signature
 * in base64, so the file is not held in memory whole.
 */
#include "signing/jar_signer.h"

#include <openssl/err.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "signing/base64_text.h"
#include "signing/openssl_handles.h"
#include "signing/signing_error.h"

namespace velmaret {

std::string SignJarFile(const std::string& jarPath, EVP_PKEY* key) {
  TFileHandle jar(FileOpen(jarPath, fmOpenRead | fmShareDenyWrite));
  if (!jar.IsOpen()) throw ESigningError(jarPath + ": " + std::strerror(errno));
  TEvpMdCtxPtr context(EVP_MD_CTX_new());
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, key) != 1) {
    ERR_clear_error();
    throw ESigningError(jarPath + ": the key cannot make a SHA1withRSA signature");
  }
  std::vector<char> buffer(256 * 1024);
  for (int64_t at = 0;;) {
    // A result of 0 with errno set is a failure, and without it the end of the file. Clearing
    // errno first keeps a stale value from looking like a read error.
    errno = 0;
    int64_t n = FileRead(jar.Fd(), buffer.data(), static_cast<int64_t>(buffer.size()), at);
    if (n <= 0 && errno != 0) throw ESigningError(jarPath + ": " + std::strerror(errno));
    if (n == 0) break;
    EVP_DigestSignUpdate(context.get(), buffer.data(), static_cast<size_t>(n));
    at += n;
  }
  size_t size = 0;
  // Without a buffer the call only tells the largest size the signature may take; the second call
  // writes it and sets the true length.
  EVP_DigestSignFinal(context.get(), nullptr, &size);
  std::string signature(size, '\0');
  if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char*>(signature.data()),
                          &size) != 1) {
    ERR_clear_error();
    throw ESigningError(jarPath + ": the signature could not be made");
  }
  signature.resize(size);
  return Base64Encode(signature);
}

}  // namespace velmaret
