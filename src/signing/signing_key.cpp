/*
 * Turns a key file, PEM or PKCS#12, into an RSA key with its certificate chain. TSigningKey::Load
 * picks the format by looking for a PEM header, and LoadPemKey or LoadKeystore yields the key.
 * ChainForKey then takes the certificates from the separate certificate file, or else builds the
 * chain from the keystore. The last step compares the first certificate with the key, so what Load
 * returns is a matching pair. A load asks for the password in one place only: PemPassword for PEM,
 * KeystorePassword for a keystore.
 */
#include "signing/signing_key.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>

#include <optional>

#include "platform/paths.h"
#include "signing/signing_error.h"
#include "signing/trust_store.h"

namespace velmaret {

namespace {

// Gives OpenSSL's PEM reader the password, asking for it only when the key is encrypted.
struct TPasswordAsk {
  // Held by reference, so the function must outlive this struct; LoadPemKey keeps both for a
  // single read.
  const std::function<const TSecretText*()>& source;
  // Together the two flags explain a failed read: not asked means no usable PEM key was found,
  // asked but not given means no password, and both set means the password did not open the key.
  bool asked = false;
  bool given = false;
};

// OpenSSL takes the returned count as the password's length, so no closing zero is written. A
// negative result makes it give up. A password longer than the buffer is refused rather than cut
// short, and since given is already set by then, LoadPemKey reports it as a wrong password.
int PemPassword(char* buffer, int size, int, void* data) {
  auto* ask = static_cast<TPasswordAsk*>(data);
  ask->asked = true;
  const TSecretText* password = ask->source ? ask->source() : nullptr;
  if (!password) return -1;
  ask->given = true;
  const std::string& text = password->Text();
  if (text.size() > static_cast<size_t>(size)) return -1;
  text.copy(buffer, text.size());
  return static_cast<int>(text.size());
}

// A key restricted to RSA-PSS has a type ID of its own, so it is turned away here as well; it
// could not make a PKCS#1 v1.5 signature.
void RequireRsa(EVP_PKEY* key, const std::string& path) {
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA) return;
  const char* type = EVP_PKEY_get0_type_name(key);
  throw ESigningError(path + ": the key is " + (type ? type : "of another kind") +
                      ", not RSA; a MIDlet suite is signed with SHA1withRSA");
}

TEvpPkeyPtr LoadPemKey(const std::string& path, const std::string& text,
                       const std::function<const TSecretText*()>& password) {
  // The BIO reads text in place without copying it, so text has to stay alive and unchanged until
  // the key is parsed.
  TBioPtr in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  TPasswordAsk ask{password};
  TEvpPkeyPtr key(PEM_read_bio_PrivateKey(in.get(), nullptr, PemPassword, &ask));
  ERR_clear_error();
  if (key) return key;
  if (ask.asked && !ask.given)
    throw ESigningError(path +
                        ": the key is encrypted, and no password was given (use "
                        "--password-file, or run on a terminal to be asked)");
  if (ask.asked) throw ESigningError(path + ": wrong password, or a damaged key");
  throw ESigningError(path + ": holds no PEM private key");
}

// One bag of a PKCS#12 keystore that holds a key or a certificate.
struct TStoreEntry {
  std::string alias;
  std::string keyId;
  TEvpPkeyPtr key;
  std::optional<TSuiteCertificate> cert;
};

// An absent attribute and one that is not an octet string both give "", which LoadKeystore treats
// as no ID. The value is binary, so it is copied by its length and may contain zero bytes.
std::string BagAttribute(const PKCS12_SAFEBAG* bag, int nid) {
  const ASN1_TYPE* value = PKCS12_SAFEBAG_get0_attr(bag, nid);
  if (!value || value->type != V_ASN1_OCTET_STRING) return "";
  const ASN1_OCTET_STRING* octets = value->value.octet_string;
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                     static_cast<size_t>(ASN1_STRING_length(octets)));
}

// OpenSSL allocates the name, so it is copied and then freed here; a bag without a name gets an
// empty alias.
std::string FriendlyName(PKCS12_SAFEBAG* bag) {
  char* name = PKCS12_get_friendlyname(bag);
  if (!name) return "";
  std::string text = name;
  OPENSSL_free(name);
  return text;
}

// Walks the two levels of a keystore: a list of safes, each with its own bags. Plain safes are
// unpacked directly, encrypted ones with the password, and other kinds are skipped. The path and
// the password are borrowed, so both must outlive the reader.
class TKeystoreReader {
 public:
  TKeystoreReader(const std::string& path, const char* password, int length)
      : path_(path), password_(password), length_(length) {}

  std::vector<TStoreEntry> Read(PKCS12* store) {
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(store);
    if (!safes) throw ESigningError(path_ + ": the keystore is damaged");
    try {
      for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes, i);
        const int nid = OBJ_obj2nid(safe->type);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        if (nid == NID_pkcs7_data)
          bags = PKCS12_unpack_p7data(safe);
        else if (nid == NID_pkcs7_encrypted)
          bags = PKCS12_unpack_p7encdata(safe, password_, length_);
        else
          continue;
        if (!bags)
          throw ESigningError(path_ +
                              ": part of the keystore cannot be decrypted (a cipher "
                              "that this system's OpenSSL does not offer?)");
        for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags); ++j)
          TakeBag(sk_PKCS12_SAFEBAG_value(bags, j));
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
      }
    } catch (...) {
      sk_PKCS7_pop_free(safes, PKCS7_free);
      throw;
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    // A member is not moved by a plain return, and entries cannot be copied because each owns its
    // key through a unique_ptr. The move empties the reader, which therefore serves for one Read.
    return std::move(entries_);
  }

 private:
  void TakeBag(PKCS12_SAFEBAG* bag) {
    TStoreEntry entry{FriendlyName(bag), BagAttribute(bag, NID_localKeyID), nullptr, {}};
    switch (PKCS12_SAFEBAG_get_nid(bag)) {
      case NID_pkcs8ShroudedKeyBag: {
        PKCS8_PRIV_KEY_INFO* info = PKCS12_decrypt_skey(bag, password_, length_);
        if (!info) throw ESigningError(path_ + ": a key of the keystore cannot be decrypted");
        // EVP_PKCS82PKEY builds a separate key object, so the decrypted info is still ours to
        // free.
        entry.key.reset(EVP_PKCS82PKEY(info));
        PKCS8_PRIV_KEY_INFO_free(info);
        break;
      }
      case NID_keyBag:
        // The get0 call only lends the info, which stays with the bag, so it is not freed here as
        // the decrypted one above is.
        entry.key.reset(EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag)));
        break;
      case NID_certBag:
        if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) return;
        // The get1 call hands over a reference of its own, which the new TSuiteCertificate takes
        // and later releases; the certificate thus outlives the bag.
        if (X509* cert = PKCS12_SAFEBAG_get1_cert(bag)) entry.cert.emplace(cert);
        break;
      default:
        return;
    }
    ERR_clear_error();
    // A key or certificate that OpenSSL could not convert leaves both members empty and is dropped
    // without an error, so it shows up later as a missing key or certificate.
    if (entry.key || entry.cert) entries_.push_back(std::move(entry));
  }

  const std::string& path_;
  const char* password_;
  int length_;
  std::vector<TStoreEntry> entries_;
};

// Keystores of older tools use ciphers (RC2, 3DES) that OpenSSL 3 keeps in its legacy provider;
// it is loaded once, with the default provider kept, and unloaded at exit.
void LoadLegacyCiphers() {
  struct TLegacy {
    OSSL_PROVIDER* provider = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    ~TLegacy() {
      if (provider) OSSL_PROVIDER_unload(provider);
    }
  };
  // As a local static this is set up on the first call only. A provider that cannot be loaded is
  // no error at this point: the queue is cleared, and a keystore that needs the old ciphers fails
  // later, when it is decrypted.
  static TLegacy legacy;
  ERR_clear_error();
}

// The chain from a keystore's certificates: the signer, then each certificate's issuer among
// them, up to one that issued itself.
std::vector<TSuiteCertificate> ChainFrom(const TSuiteCertificate& signer,
                                         const std::vector<TSuiteCertificate>& others) {
  std::vector<TSuiteCertificate> chain{signer};
  // The size test ends the walk when certificates issued one another in a circle: with 3 in
  // others, the chain stops at 4 at the latest.
  while (!chain.back().IsSelfIssued() && chain.size() <= others.size()) {
    const TSuiteCertificate* next = nullptr;
    // There is no break, so when several certificates qualify as issuer, the last one in the store
    // is used.
    for (const TSuiteCertificate& c : others)
      if (chain.back().IsIssuedBy(c) && !c.SameAs(chain.back())) next = &c;
    if (!next) break;
    chain.push_back(*next);
  }
  return chain;
}

// What a keystore gives: the chosen key, its own certificate when the store names it, and every
// certificate the store holds.
struct TStoreKey {
  TEvpPkeyPtr key;
  std::optional<TSuiteCertificate> signer;
  std::vector<TSuiteCertificate> certs;
};

// The password that opens the keystore's MAC: none when it has no MAC or opens without one, ""
// when the empty one opens it, else the one asked for. Raises when none is given or it is wrong.
const char* KeystorePassword(PKCS12* store, const TSigningKeySource& source,
                             const std::string& path, int& length) {
  length = 0;
  // PKCS#12 derives different keys from a null password and an empty one: the first contributes no
  // bytes, the second a two-byte terminator. So both are tried before anyone is asked, and the
  // result keeps them apart, because the same value must later decrypt the safes and keys.
  if (!PKCS12_mac_present(store) || PKCS12_verify_mac(store, nullptr, 0)) return nullptr;
  if (PKCS12_verify_mac(store, "", 0)) return "";
  const TSecretText* given = source.password ? source.password() : nullptr;
  if (!given)
    throw ESigningError(path +
                        ": the keystore needs a password, and none was given (use "
                        "--password-file, or run on a terminal to be asked)");
  length = static_cast<int>(given->Text().size());
  if (!PKCS12_verify_mac(store, given->Text().c_str(), length)) {
    ERR_clear_error();
    throw ESigningError(path + ": wrong password for the keystore");
  }
  // Points into the caller's secret, which must stay alive and unchanged until the keystore has
  // been read.
  return given->Text().c_str();
}

// The entry whose key signs: the one named by alias, else the only one.
TStoreEntry& ChooseKeyEntry(std::vector<TStoreEntry>& entries, const std::string& alias,
                            const std::string& path) {
  std::vector<TStoreEntry*> keys;
  std::string aliases;
  // Certificate entries are passed over. The quoted names serve the error messages: keys named a
  // and b give 'a', 'b'.
  for (TStoreEntry& e : entries) {
    if (!e.key) continue;
    keys.push_back(&e);
    aliases += (aliases.empty() ? "'" : ", '") + e.alias + "'";
  }
  if (keys.empty()) throw ESigningError(path + ": the keystore holds no private key");
  if (alias.empty()) {
    if (keys.size() > 1)
      throw ESigningError(path + ": the keystore holds " + std::to_string(keys.size()) + " keys (" +
                          aliases + "); choose one with --alias");
    return *keys[0];
  }
  // If more than one key matches the alias, the last of them is taken.
  TStoreEntry* chosen = nullptr;
  for (TStoreEntry* e : keys)
    if (SameTextAscii(e->alias, alias)) chosen = e;
  if (!chosen)
    throw ESigningError(path + ": the keystore holds no key named '" + alias + "' (it holds " +
                        aliases + ")");
  return *chosen;
}

TStoreKey LoadKeystore(const std::string& path, const std::string& text,
                       const TSigningKeySource& source) {
  // Has to come before the keystore is decrypted, since OpenSSL looks for the ciphers among the
  // providers loaded by then.
  LoadLegacyCiphers();
  TBioPtr in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  TPkcs12Ptr store(d2i_PKCS12_bio(in.get(), nullptr));
  ERR_clear_error();
  if (!store) throw ESigningError(path + ": not a PEM private key or a PKCS#12 keystore");
  int length = 0;
  const char* password = KeystorePassword(store.get(), source, path, length);
  ERR_clear_error();
  std::vector<TStoreEntry> entries = TKeystoreReader(path, password, length).Read(store.get());

  TStoreKey result;
  for (const TStoreEntry& e : entries)
    if (e.cert) result.certs.push_back(*e.cert);
  TStoreEntry& chosen = ChooseKeyEntry(entries, source.alias, path);
  // Only the key leaves the entry. chosen refers into entries and its keyId is still compared
  // below, so entries must not be resized or moved before the signer is found.
  result.key = std::move(chosen.key);
  // The key's own certificate has its key ID, or else its public key.
  for (const TStoreEntry& e : entries)
    if (e.cert && !chosen.keyId.empty() && e.keyId == chosen.keyId) result.signer = e.cert;
  if (!result.signer)
    for (const TSuiteCertificate& c : result.certs)
      if (EVP_PKEY_eq(X509_get0_pubkey(c.Get()), result.key.get()) == 1) result.signer = c;
  return result;
}

// The chain that goes with the key: --cert's certificates, else the keystore's chain.
std::vector<TSuiteCertificate> ChainForKey(const TSigningKeySource& source, bool pemKey,
                                           const TStoreKey& store) {
  // A certificate file takes precedence even when the keystore has a chain. Its certificates keep
  // the order of the file, so the first one is what Load compares with the key.
  if (!source.certPath.empty()) {
    std::vector<TSuiteCertificate> chain = PemCertificates(ReadSigningFile(source.certPath));
    if (chain.empty()) throw ESigningError(source.certPath + ": holds no PEM certificate");
    return chain;
  }
  if (store.signer) return ChainFrom(*store.signer, store.certs);
  if (pemKey)
    throw ESigningError(source.keyPath +
                        ": a PEM key needs its certificates: give them with --cert");
  throw ESigningError(source.keyPath +
                      ": the keystore holds no certificate for its key; give the chain with "
                      "--cert");
}

}  // namespace

TSigningKey TSigningKey::Load(const TSigningKeySource& source) {
  const std::string& path = source.keyPath;
  const std::string text = ReadSigningFile(path);
  // The header may stand anywhere, so text in front of it does not matter. Without one the file is
  // tried as PKCS#12, which is why that parser's error message names both formats.
  const bool pemKey = text.find("-----BEGIN") != std::string::npos;
  TSigningKey result;
  TStoreKey store;
  if (pemKey) {
    result.key_ = LoadPemKey(path, text, source.password);
    if (!source.alias.empty())
      throw ESigningError(path + ": --alias picks an entry of a keystore, and this is a PEM key");
  } else {
    store = LoadKeystore(path, text, source);
    // Only the key is moved out; the signer and certificates stay in store for ChainForKey.
    result.key_ = std::move(store.key);
  }
  RequireRsa(result.key_.get(), path);

  result.chain_ = ChainForKey(source, pemKey, store);
  const std::string& certFile = source.certPath.empty() ? path : source.certPath;
  // The chain has at least one element here, because ChainForKey either raises or returns a chain
  // that starts with a signer.
  if (EVP_PKEY_eq(X509_get0_pubkey(result.chain_[0].Get()), result.key_.get()) != 1) {
    ERR_clear_error();
    throw ESigningError(certFile + ": the first certificate (" + result.chain_[0].Info().subject +
                        ") does not belong to the key");
  }
  return result;
}

}  // namespace velmaret
