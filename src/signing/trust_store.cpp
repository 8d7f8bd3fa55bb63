/*
 * Gathers root certificates from a PEM file or a folder of files and tells whether a chain ends at
 * one of them. TTrustStore::Load gets each file's bytes from ReadSigningFile and its certificates
 * from PemCertificates, and Trusts then compares against the collected roots.
 */
#include "signing/trust_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/file_system.h"
#include "platform/folder_listing.h"
#include "signing/openssl_handles.h"
#include "signing/signing_error.h"

namespace velmaret {

std::vector<TSuiteCertificate> PemCertificates(const std::string& text) {
  std::vector<TSuiteCertificate> certs;
  TBioPtr in(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  while (X509* cert = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr))
    certs.emplace_back(cert);
  ERR_clear_error();  // the end of the text reads as an error
  return certs;
}

std::string ReadSigningFile(const std::string& path) {
  // On Linux a folder can be opened as a stream and fails only when read, so it is turned away
  // first with a clear reason.
  if (DirectoryExists(path)) throw ESigningError(path + ": is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ESigningError(path + ": " + std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw ESigningError(path + ": cannot be read");
  return bytes.str();
}

TTrustStore TTrustStore::Load(const std::string& path) {
  std::vector<std::string> files;
  const bool folder = DirectoryExists(path);
  if (folder) {
    const std::string prefix = path.ends_with("/") ? path : path + "/";
    std::vector<TFolderEntry> entries;
    if (!ListFolder(path, entries)) throw ESigningError(path + ": " + std::strerror(errno));
    for (const TFolderEntry& e : entries)
      if (IsRegularFile(prefix + e.name)) files.push_back(prefix + e.name);
    // Sorting makes the order of the roots depend on the file names and not on the order of the
    // listing.
    std::sort(files.begin(), files.end());
  } else {
    files.push_back(path);
  }
  TTrustStore store;
  for (const std::string& file : files) {
    const std::string text = ReadSigningFile(file);
    std::vector<TSuiteCertificate> certs = PemCertificates(text);
    // A folder may hold other files too; a file named on its own must be a store.
    if (!folder && certs.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos)
      throw ESigningError(file + ": holds no PEM certificate");
    store.roots_.insert(store.roots_.end(), certs.begin(), certs.end());
  }
  return store;
}

// Looks at the last certificate alone; the links before it and the validity dates are for the
// caller to check. Accepting an issued certificate lets a chain leave out its root.
bool TTrustStore::Trusts(const std::vector<TSuiteCertificate>& chain) const {
  if (chain.empty()) return false;
  const TSuiteCertificate& last = chain.back();
  for (const TSuiteCertificate& root : roots_)
    if (last.SameAs(root) || last.IsIssuedBy(root)) return true;
  return false;
}

}  // namespace velmaret
