/*
 * Turns each OpenSSL free function into a stateless deleter type, so that a std::unique_ptr
 * releases its object on early returns and exceptions too; for a BIO that means the whole chain it
 * heads.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace velmaret {

// OpenSSL objects that free themselves.
template <typename T, void (*Free)(T*)>
struct TOpenSslFree {
  void operator()(T* p) const { Free(p); }
};

using TBioPtr = std::unique_ptr<BIO, TOpenSslFree<BIO, BIO_free_all>>;
using TX509Ptr = std::unique_ptr<X509, TOpenSslFree<X509, X509_free>>;
using TEvpPkeyPtr = std::unique_ptr<EVP_PKEY, TOpenSslFree<EVP_PKEY, EVP_PKEY_free>>;
using TEvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, TOpenSslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;
using TPkcs12Ptr = std::unique_ptr<PKCS12, TOpenSslFree<PKCS12, PKCS12_free>>;

}  // namespace velmaret
