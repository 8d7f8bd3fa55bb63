/*
 * Rewrites a descriptor's text with a new signature in place of the old one. SignedDescriptor goes
 * through the lines once, drops those whose name IsSignatureAttribute accepts, and inserts the new
 * lines behind the last non-empty line it kept. CertificateValues prepares the certificate texts
 * it takes.
 */
#include "descriptor/signed_descriptor.h"

#include "signing/base64_text.h"

namespace velmaret {

namespace {

bool IsNumber(std::string_view text) {
  // A leading zero is refused: "10" is a number, "0" and "01" are not.
  return !text.empty() && text[0] != '0' && text.find_first_not_of("0123456789") == text.npos;
}

}  // namespace

bool IsSignatureAttribute(std::string_view name) {
  if (name == "MIDlet-Jar-RSA-SHA1") return true;
  constexpr std::string_view kCertificate = "MIDlet-Certificate-";
  if (!name.starts_with(kCertificate)) return false;
  name.remove_prefix(kCertificate.size());
  // Splits at the first dash, so "1-2" passes, while "1-2-3" leaves "2-3", which is no number.
  size_t dash = name.find('-');
  return dash != name.npos && IsNumber(name.substr(0, dash)) && IsNumber(name.substr(dash + 1));
}

std::vector<std::string> CertificateValues(const std::vector<TSuiteCertificate>& chain) {
  std::vector<std::string> values;
  for (const TSuiteCertificate& certificate : chain)
    values.push_back(Base64Encode(certificate.Der()));
  return values;
}

std::string SignedDescriptor(std::string_view descriptor, const std::string& signature,
                             const std::vector<std::string>& certificates) {
  std::string kept;
  size_t endOfAttributes = 0;  // where kept's last non-empty line ends
  while (!descriptor.empty()) {
    size_t end = descriptor.find('\n');
    std::string_view line = descriptor.substr(0, end == descriptor.npos ? end : end + 1);
    descriptor.remove_prefix(line.size());
    std::string_view name = line.substr(0, line.find(':'));
    if (IsSignatureAttribute(name)) continue;
    kept += line;
    // A last line without line end gets one, so that the new lines stand on their own.
    if (!line.ends_with('\n')) kept += "\r\n";
    // For "A: 1", CR LF and one empty line this stays at 6 while kept grows to 8, so the signature
    // goes in before the empty line.
    if (line.find_first_not_of("\r\n") != line.npos) endOfAttributes = kept.size();
  }
  std::string added;
  for (size_t i = 0; i < certificates.size(); ++i)
    added += "MIDlet-Certificate-1-" + std::to_string(i + 1) + ": " + certificates[i] + "\r\n";
  added += "MIDlet-Jar-RSA-SHA1: " + signature + "\r\n";
  // Empty lines at the end stay at the end.
  return kept.insert(endOfAttributes, added);
}

}  // namespace velmaret
