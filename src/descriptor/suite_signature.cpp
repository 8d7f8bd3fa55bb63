/*
 * Checks a signed descriptor step by step and records what it finds, going on after a fault unless
 * the later steps would have nothing to work on. CheckSuiteSignature takes the numbered attributes
 * from CertificateAttributes, parses chain 1 in order of place into a list of links, and runs the
 * JAR, issuer, date and trust checks on that list. A missing first certificate, or one that does
 * not parse, ends the run, so those checks can count on at least one parsed link.
 */
#include "descriptor/suite_signature.h"

#include <optional>
#include <vector>

#include "signing/jar_signature.h"
#include "signing/suite_certificate.h"

namespace velmaret {

namespace {

// n of "<n>" (a positive number without leading zero, at most nine digits), or 0.
int64_t PlainNumber(std::string_view text) {
  // Leading zeros are refused so that 1 and 01 cannot both claim the same place. At most nine
  // characters, all of them digits, mean that the conversion below can neither overflow nor throw.
  if (text.empty() || text.size() > 9 || text[0] < '1' || text[0] > '9' ||
      text.find_first_not_of("0123456789") != text.npos)
    return 0;
  return std::stoll(std::string(text));
}

std::string CertificateName(int64_t place) {
  return "MIDlet-Certificate-1-" + std::to_string(place);
}

// A certificate of chain 1 with its attribute.
struct TChainLink {
  // Not owned: it points at the descriptor's attribute, which gives the name, line and raw value
  // used in the checks.
  const TAttribute* attribute;
  TSuiteCertificate certificate;
  std::string Name() const { return attribute->name + " (" + certificate.Info().subject + ")"; }
};

// Goes on the end of the date and trust errors; it starts with a semicolon because it continues
// their sentence.
const char kUnsignedWay[] =
    "; the suite still installs unsigned: velmaret-cli jad --fresh, or --unset of the "
    "signature attributes";

}  // namespace

TCertificateAttributes CertificateAttributes(const TAttributeReader& descriptor) {
  TCertificateAttributes chains;
  constexpr std::string_view kPrefix = "MIDlet-Certificate-";
  for (const TAttribute& a : descriptor.Attributes()) {
    std::string_view name = a.name;
    if (!name.starts_with(kPrefix)) continue;
    name.remove_prefix(kPrefix.size());
    size_t dash = name.find('-');
    if (dash == name.npos) continue;
    // MIDlet-Certificate-1-2 leaves "1-2" after the prefix, so n is 1 and m is 2. With "1-2-3" the
    // second part is "2-3", which PlainNumber turns into 0, and the attribute is passed over.
    int64_t n = PlainNumber(name.substr(0, dash)), m = PlainNumber(name.substr(dash + 1));
    if (n > 0 && m > 0) chains[n][m] = &a;
  }
  return chains;
}

void CheckSuiteSignature(const TAttributeReader& descriptor, const std::string& descriptorFile,
                         const TAttributeReader* manifest, const std::string& jarPath,
                         const TTrustStore* trust, std::time_t now, TFindingList& findings) {
  const TAttribute* signature = descriptor.Find("MIDlet-Jar-RSA-SHA1");
  if (!signature) return;
  auto error = [&](int64_t line, const char* tag, const std::string& message) {
    findings.Error(descriptorFile, line, tag, kAuthenticationFailure, message);
  };

  // The permissions of a signed suite are granted from the signed JAR, never from the .jad.
  if (manifest)
    for (const char* name : {"MIDlet-Permissions", "MIDlet-Permissions-Opt"})
      if (const TAttribute* a = descriptor.Find(name); a && !manifest->Find(name))
        findings.Error(descriptorFile, a->line, "signed", kAttributeMismatch,
                       std::string(name) +
                           " is in the descriptor only; a signed suite must have it in the "
                           "manifest, which the signature covers");

  TCertificateAttributes chains = CertificateAttributes(descriptor);
  // Indexing adds an empty chain 1 when the descriptor has none, so the reference is valid either
  // way.
  const auto& first = chains[1];
  if (first.empty() || !first.count(1)) {
    error(signature->line, "signature",
          "the suite is signed, but there is no MIDlet-Certificate-1-1 to verify it with");
    return;
  }
  std::vector<TChainLink> chain;
  int64_t expected = 1;
  for (const auto& [place, attribute] : first) {
    if (place != expected) {
      // With places 1, 2 and 4, place 4 meets an expected 3: the error names
      // MIDlet-Certificate-1-3 as missing, and the checks below go on with the first two.
      error(attribute->line, "chain",
            attribute->name + " comes after a gap: there is no " + CertificateName(expected) +
                ", so a device takes the chain as ending there");
      break;
    }
    ++expected;
    std::optional<TSuiteCertificate> certificate = TSuiteCertificate::FromBase64(attribute->value);
    if (!certificate) {
      error(attribute->line, "chain",
            attribute->name + " is not a certificate: its value is not base64 DER X.509");
      return;
    }
    chain.push_back({attribute, *certificate});
  }

  if (!jarPath.empty() &&
      !JarSignatureVerifies(jarPath, signature->value, chain[0].attribute->value))
    error(signature->line, "signature",
          "MIDlet-Jar-RSA-SHA1 does not verify over the JAR's bytes with the key of "
          "MIDlet-Certificate-1-1: the JAR has changed since it was signed, or another key "
          "signed it; sign it again (velmaret-cli sign), or make it unsigned (velmaret-cli jad "
          "--fresh)");

  // Three links give two pairs, first with second and second with third; a single link gives none,
  // and its issuer is left to the trust check.
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    if (!chain[i].certificate.IsIssuedBy(chain[i + 1].certificate))
      error(chain[i].attribute->line, "chain",
            chain[i].Name() + " is not issued by " + chain[i + 1].Name() +
                ": a chain goes from the signer to its root, each certificate followed by its "
                "issuer");
  for (const TChainLink& link : chain) {
    if (link.certificate.IsValidAt(now)) continue;
    const TCertificateInfo info = link.certificate.Info();
    // A certificate outside its dates has either not begun or is over, so this one question
    // chooses the message.
    if (link.certificate.BeginsAfter(now))
      error(link.attribute->line, "chain",
            link.Name() + " is not valid before " + info.notBefore + kUnsignedWay);
    else
      error(link.attribute->line, "chain",
            link.Name() + " expired on " + info.notAfter + kUnsignedWay);
  }

  std::vector<TSuiteCertificate> certificates;
  for (const TChainLink& link : chain) certificates.push_back(link.certificate);
  const TChainLink& last = chain.back();
  if (!trust)
    findings.Note(descriptorFile, signature->line, "trust",
                  "the signature's trust was not checked: give the device's root certificates "
                  "with --trust");
  else if (!trust->Trusts(certificates))
    error(last.attribute->line, "trust",
          "the chain ends at " + last.Name() + ", issued by " + last.certificate.Info().issuer +
              ", which is none of the trusted roots; a device refuses the signature" +
              kUnsignedWay);
}

}  // namespace velmaret
