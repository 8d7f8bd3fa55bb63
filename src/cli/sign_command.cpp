// velmaret-cli sign [OPTIONS] --key FILE PATH...: each JAR's descriptor written as jad writes
// it, then signed with the key and its certificate chain.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/command_options.h"
#include "cli/jad_run.h"
#include "cli/password_source.h"
#include "cli/standard_streams.h"
#include "cli/usage_error.h"
#include "descriptor/signed_descriptor.h"
#include "signing/jar_signer.h"
#include "signing/signing_error.h"
#include "signing/signing_key.h"

namespace velmaret::cli {

namespace {

const char kSignUsage[] =
    "Usage: velmaret-cli sign [OPTIONS] --key FILE PATH...\n"
    "\n"
    "Writes each JAR's descriptor as jad does, then signs it: MIDlet-Certificate-1-1 ... -1-m\n"
    "(the certificate chain, signer first) and MIDlet-Jar-RSA-SHA1 (the SHA1withRSA signature\n"
    "of the JAR) take the place of every signature attribute that was there. A PATH is a JAR\n"
    "or a folder of them, as for jad.\n"
    "\n"
    "Options:\n"
    "  --key FILE            the RSA private key: PEM (encrypted or not), or a PKCS#12\n"
    "                        keystore (.p12, .pfx) that holds the key and its chain\n"
    "  --cert FILE           PEM certificates, the signer first; needed with a PEM key, and\n"
    "                        with a keystore they stand for its chain\n"
    "  --alias NAME          the keystore entry to use when it holds several\n"
    "  --password-file FILE  the password is the file's first line; without it a terminal\n"
    "                        asks without echo, else there is no password\n"
    "  -k, --keep-going      report each JAR that fails and go on; at the end print\n"
    "                        \"N written, M failed\" on standard error\n"
    "  -j, --jobs N          prepare N descriptors at a time (default 1; 0: one per core)\n"
    "  -q, --quiet           print nothing but errors\n"
    "  -o, --output DIR      write each descriptor below DIR, as jad does\n"
    "  -h, --help            show this help\n"
    "\n"
    "A key or certificate that cannot be used (unreadable, not RSA, a certificate of another\n"
    "key, a wrong password) stops the command before anything is written (exit status 1).\n"
    "\n"
    "Examples:\n"
    "  velmaret-cli sign --key signer.p12 game.jar\n"
    "  velmaret-cli sign --key key.pem --cert chain.pem --password-file pass.txt dist\n";

struct TSignOptions {
  TJadOptions jad;
  std::string key, cert, alias, passwordFile;
};

// Reads the arguments; -1 to go on, else the exit status.
int ParseSignOptions(const std::vector<std::string>& args, TSignOptions& options) {
  // Makes the handler that the four options below share: it stores the value in the given field
  // and returns false for an empty one, so --key "" is not accepted. The handler holds a reference
  // to the field, so options must outlive the table.
  auto file = [](std::string& into) {
    return [&into](const std::string& value) { return !(into = value).empty(); };
  };
  std::vector<TCommandOption> table = JadOptionTable(options.jad);
  table.push_back({0, "key", "a key file", file(options.key)});
  table.push_back({0, "cert", "a file of PEM certificates", file(options.cert)});
  table.push_back({0, "alias", "the name of a keystore entry", file(options.alias)});
  table.push_back({0, "password-file", "a file", file(options.passwordFile)});
  // A password among the arguments is seen by every user of the machine: refused, whatever
  // follows it, and never repeated.
  bool passwordGiven = false;
  // Only the flag is kept and the value is dropped unread. Returning true accepts the option for
  // now, so that the refusal comes from the check after parsing, with its own message.
  table.push_back({0, "password", "a file (use --password-file)", [&](const std::string&) {
                     passwordGiven = true;
                     return true;
                   }});
  // The PATHs go straight into the jad options, which is where WriteJads gets them.
  int status = ParseCommandOptions("sign", args, table, kSignUsage, options.jad.paths);
  if (status >= 0) return status;
  // Tested before the key and the JARs, so a command line with a password and no key gets this
  // message and not "no key given".
  if (passwordGiven)
    return UsageError("sign", "a password is never an argument: use --password-file FILE");
  if (options.key.empty()) return UsageError("sign", "no key given (--key FILE)");
  if (options.jad.paths.empty()) return UsageError("sign", "no JAR given");
  return -1;
}

}  // namespace

// The key is loaded before WriteJads starts, so a key that cannot be used ends the command with
// status 1 and no descriptor written. After that, the result of WriteJads is the exit status.
int RunSignCommand(const std::vector<std::string>& args) {
  TSignOptions options;
  int status = ParseSignOptions(args, options);
  if (status >= 0) return status;

  // The key's path doubles as the name in the terminal's question. Nothing is read or asked here:
  // that happens when Load first calls the callback below, which refers to this object.
  TPasswordSource password(options.passwordFile, options.key);
  // Declared outside the try block because the signing below needs it; it is empty until Load
  // succeeds. The catch block returns, so the code after it can use key without a test.
  std::optional<TSigningKey> key;
  try {
    key = TSigningKey::Load(
        {options.key, options.cert, options.alias, [&]() { return password.Get(); }});
  } catch (const Exception& e) {
    PrintErrorLine("velmaret-cli: " + e.Message());
    return 1;
  }
  // Made once: the descriptors are signed on the run's workers, which share the key.
  const std::vector<std::string> certificates = CertificateValues(key->Chain());
  // With -j above 1 this lambda may run on several workers at once, so it must only read what it
  // captures; key and certificates do not change from here on. The signature is made from the JAR
  // file, not from the descriptor text, and is then put into the descriptor together with the
  // certificates.
  return WriteJads(options.jad, [&](const std::string& jar, const std::string& descriptor) {
    return SignedDescriptor(descriptor, SignJarFile(jar, key->Key()), certificates);
  });
}

}  // namespace velmaret::cli
