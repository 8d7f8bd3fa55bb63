// velmaret-cli certs FILE...: the certificate chains of descriptors, one certificate at a time.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/standard_streams.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "descriptor/attribute_reader.h"
#include "descriptor/create_jad.h"
#include "descriptor/suite_files.h"
#include "descriptor/suite_signature.h"
#include "platform/exception.h"
#include "signing/suite_certificate.h"

namespace velmaret::cli {

namespace {

// The exit statuses promised here are computed by the last two returns of RunCertsCommand, so text
// and code must change together.
const char kCertsUsage[] =
    "Usage: velmaret-cli certs FILE...\n"
    "\n"
    "Shows the certificate chains of each descriptor (a .jad; for a JAR, the .jad beside it):\n"
    "for each MIDlet-Certificate-<n>-<m>, its subject, issuer, validity, key and SHA-1\n"
    "fingerprint. Nothing is written.\n"
    "\n"
    "Options:\n"
    "  -h, --help   show this help\n"
    "\n"
    "Exit status: 0 when every certificate was shown, 1 when one does not parse, 2 for a\n"
    "usage error or an unreadable file.\n";

// Lines go through TerminalSafe whole, because paths, attribute names and certificate subjects
// come from the input. The newline is added outside it.
void Print(const std::string& line) { std::printf("%s\n", TerminalSafe(line).c_str()); }

// Shows one descriptor's chains; false when a certificate does not parse.
bool ShowChains(const std::string& path) {
  // The reader needs a list to put its findings in. Nothing here reads it, so findings about the
  // descriptor neither show nor change the result.
  TFindingList ignored;
  TAttributeReader reader(TAttributeFormat::afDescriptor, path, ignored);
  ReadSuiteFile(path, reader);
  TCertificateAttributes chains = CertificateAttributes(reader);
  // A descriptor without certificates is no failure and leaves the exit status at 0. A signature
  // without any certificate is only remarked on.
  if (chains.empty()) {
    Print(path + ": no certificates" +
          (reader.Find("MIDlet-Jar-RSA-SHA1") ? " (but a MIDlet-Jar-RSA-SHA1)" : ""));
    return true;
  }
  bool parsed = true;
  for (const auto& [n, chain] : chains) {
    Print(path + ": chain " + std::to_string(n) + ", " + std::to_string(chain.size()) +
          (chain.size() == 1 ? " certificate" : " certificates"));
    for (const auto& [m, attribute] : chain) {
      // For MIDlet-Certificate-1-2 this is "  1-2 ", six characters, and the indent below is then
      // six spaces, so the later fields line up under the subject even when n or m has more
      // digits.
      const std::string place = "  " + std::to_string(n) + "-" + std::to_string(m) + " ";
      std::optional<TSuiteCertificate> certificate =
          TSuiteCertificate::FromBase64(attribute->value);
      if (!certificate) {
        Print(place + "does not parse: " + attribute->name + " is not base64 DER X.509");
        // The false result is kept while the loop goes on, so one bad certificate does not hide
        // the rest of its chain or the later chains.
        parsed = false;
        continue;
      }
      const TCertificateInfo info = certificate->Info();
      const std::string indent(place.size(), ' ');
      Print(place + "subject: " + info.subject);
      Print(indent + "issuer:  " + info.issuer);
      Print(indent + "valid:   " + info.notBefore + " to " + info.notAfter);
      Print(indent + "key:     " + info.keyType + " " + std::to_string(info.keyBits) + " bits");
      Print(indent + "SHA-1:   " + info.sha1);
    }
  }
  return parsed;
}

}  // namespace

int RunCertsCommand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  if (int status = ParseCommandOptions("certs", args, {}, kCertsUsage, files); status >= 0)
    return status;
  if (files.empty()) return UsageError("certs", "no file given");
  bool unparsed = false, unreadable = false;
  for (const std::string& file : files) {
    try {
      // The call stands on the right of |=, which does not short-circuit, so each file is shown
      // even after an earlier one had a bad certificate.
      unparsed |= !ShowChains(IsDescriptorName(file) ? file : DescriptorPath(file));
    } catch (const Exception& e) {
      PrintErrorLine("velmaret-cli: " + e.Message());
      unreadable = true;
    }
    FlushStandardOutput();
  }
  if (!FlushStandardOutput()) return 2;
  // An unreadable file outranks a bad certificate: with one of each the status is 2.
  return unreadable ? 2 : unparsed ? 1 : 0;
}

}  // namespace velmaret::cli
