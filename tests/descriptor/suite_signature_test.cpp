// A signed suite as the check sees it: the signature over the JAR, the chain, trust, and the
// attributes a signed suite may not hold in its descriptor alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "descriptor/jad_check.h"
#include "descriptor/signed_descriptor.h"
#include "signing/base64_text.h"
#include "signing/jar_signer.h"
#include "signing/signing_key.h"
#include "signing/trust_store.h"
#include "support/check_brief.h"
#include "support/test_keys.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::TempDir;

const std::string kManifest =
    "Manifest-Version: 1.0\r\n"
    "MIDlet-Name: Game\r\n"
    "MIDlet-Version: 1.0\r\n"
    "MIDlet-Vendor: Me\r\n"
    "MIDlet-1: Game, , Game\r\n"
    "MicroEdition-Profile: MIDP-2.0\r\n"
    "MicroEdition-Configuration: CLDC-1.1\r\n";

// Two comments of the same length give JARs that differ in content but not in size, which is how a
// test changes a JAR without making MIDlet-Jar-Size wrong.
test::Bytes GameJar(const std::string& comment, const std::string& manifestExtra = "") {
  return test::ZipBuilder()
      .Add("META-INF/MANIFEST.MF", kManifest + manifestExtra, 8)
      .Add("Game.class", "\xCA\xFE\xBA\xBE")
      .Comment(test::ToBytes(comment))
      .Build();
}

// Lines 1 to 8, and extra from line 9; the certificates follow, then the signature.
std::string PlainJad(size_t jarSize, const std::string& extra = "") {
  return "MIDlet-Jar-Size: " + std::to_string(jarSize) + "\r\nMIDlet-Jar-URL: game.jar\r\n" +
         kManifest.substr(kManifest.find('\n') + 1) + extra;
}

// One signed suite and what the check should find in it. The rows fill the fields by position and
// stop at the last one they change, so a new field belongs at the end, with a default that leaves
// the suite as it was signed.
struct SignatureCase {
  const char* name;
  std::string key, certs;  // the files the suite is signed with, in TestKeys
  std::vector<std::string> findings;
  // Without a store the rows expect "trust:n" on the signature's line, unless a certificate does
  // not parse.
  std::optional<std::string> trust = std::nullopt;  // a root store in TestKeys
  // The descriptor still gets the certificates that go with key, so the signature does not match
  // the first of them.
  std::string signingKey = "";                      // makes the signature with this key instead
  bool changeJar = false;  // changes the JAR after signing, keeping its size
  std::string jadExtra = "", manifestExtra = "";
  // Put in before MIDlet-Jar-RSA-SHA1 once signed; "{other-root}" stands for that
  // certificate's value.
  std::string afterSigning = "";
};

// GoogleTest finds this by argument-dependent lookup and shows a failing row by its name instead
// of dumping its bytes.
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

const SignatureCase kCases[] = {
    {"Valid", "signer.key", "chain.pem", {"jad:11:trust:n"}},
    {"ValidAndTrusted", "signer.key", "chain.pem", {}, "root.pem"},
    {"SignerAloneIssuedByATrustedRoot", "signer.key", "signer.pem", {}, "root.pem"},
    {"UnknownRoot", "signer.key", "chain.pem", {"jad:10:trust:909"}, "other-root.pem"},
    {"JarChangedAfterSigning",
     "signer.key",
     "chain.pem",
     {"jad:11:signature:909", "jad:11:trust:n"},
     std::nullopt,
     "",
     true},
    {"SignedWithAnotherKey",
     "signer.key",
     "chain.pem",
     {"jad:11:signature:909", "jad:11:trust:n"},
     std::nullopt,
     "other.key"},
    {"Expired", "signer.key", "expired.pem", {"jad:9:chain:909", "jad:10:trust:n"}},
    {"NotIssuedByTheNext",
     "signer.key",
     "signer.pem",
     {"jad:9:chain:909", "jad:10:trust:909"},
     "root.pem",
     "",
     false,
     "",
     "",
     "MIDlet-Certificate-1-2: {other-root}\r\n"},
    {"PermissionsOnlyInTheDescriptor",
     "signer.key",
     "chain.pem",
     {"jad:9:signed:905", "jad:12:trust:n"},
     std::nullopt,
     "",
     false,
     "MIDlet-Permissions: javax.microedition.io.Connector.http\r\n"},
    {"PermissionsOptOnlyInTheDescriptor",
     "signer.key",
     "chain.pem",
     {"jad:9:signed:905"},
     "root.pem",
     "",
     false,
     "MIDlet-Permissions-Opt: javax.microedition.io.Connector.http\r\n"},
    {"PermissionsInBoth",
     "signer.key",
     "chain.pem",
     {},
     "root.pem",
     "",
     false,
     "MIDlet-Permissions: javax.microedition.io.Connector.http\r\n",
     "MIDlet-Permissions: javax.microedition.io.Connector.http\r\n"},
    {"CertificateThatDoesNotParse",
     "signer.key",
     "signer.pem",
     {"jad:10:chain:909"},
     std::nullopt,
     "",
     false,
     "",
     "",
     "MIDlet-Certificate-1-2: bm90IGEgY2VydGlmaWNhdGU=\r\n"},
};

// Holds no state and only carries the row. The plain TEST further down may share the name, because
// the tests made from this class run under Cases/SuiteSignatureTest.
class SuiteSignatureTest : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SuiteSignatureTest, GivesTheFindingsOfTheSignedSuite) {
  const SignatureCase& c = GetParam();
  const test::TestKeys& keys = test::SharedTestKeys();
  TempDir dir;
  test::Bytes jar = GameJar("aaaa", c.manifestExtra);
  test::WriteFile(dir / "game.jar", jar);

  TSigningKey key = TSigningKey::Load({keys / c.key, keys / c.certs, "", nullptr});
  // Signs the file on disk, so the JAR has to be written before this. Whatever signingKey names,
  // other.pem is loaded with it; those certificates are not used further, as the descriptor takes
  // its chain from key.
  std::string signature = SignJarFile(
      dir / "game.jar",
      c.signingKey.empty()
          ? key.Key()
          : TSigningKey::Load({keys / c.signingKey, keys / "other.pem", "", nullptr}).Key());
  std::string jad =
      SignedDescriptor(PlainJad(jar.size(), c.jadExtra), signature, CertificateValues(key.Chain()));
  // The 12 below is the length of "{other-root}". A row without the marker is put in as it stands,
  // even when it is empty.
  std::string after = c.afterSigning;
  if (size_t at = after.find("{other-root}"); at != std::string::npos)
    after.replace(
        at, 12,
        Base64Encode(
            PemCertificates(test::ToString(test::ReadFile(keys / "other-root.pem")))[0].Der()));
  // This has to follow SignedDescriptor, which would remove a certificate attribute already
  // present in its input. Inserting at the start of the signature's line places the new
  // certificate right after the signed chain.
  jad.insert(jad.find("MIDlet-Jar-RSA-SHA1"), after);
  test::WriteFile(dir / "game.jad", jad);
  // The descriptor keeps the size and signature of the first JAR. "bbbb" is as long as "aaaa", so
  // the size still fits and only the signature fails.
  if (c.changeJar) test::WriteFile(dir / "game.jar", GameJar("bbbb", c.manifestExtra));

  // Declared outside the condition because the check receives a bare pointer, so the store has to
  // live until CheckSuite returns.
  std::optional<TTrustStore> trust;
  if (c.trust) trust = TTrustStore::Load(keys / *c.trust);
  TUnJar unJar(nullptr);
  TSuiteCheck check = CheckSuite(dir / "game.jad", unJar, {.trust = trust ? &*trust : nullptr});
  EXPECT_EQ(test::Brief(check), c.findings);
}

// The row names become parts of test names, so they must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SuiteSignatureTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The words that tell the user what to do.
TEST(SuiteSignatureTest, AnExpiredCertificateSaysThatTheSuiteInstallsUnsigned) {
  const test::TestKeys& keys = test::SharedTestKeys();
  TempDir dir;
  test::Bytes jar = GameJar("");
  test::WriteFile(dir / "game.jar", jar);
  TSigningKey key = TSigningKey::Load({keys / "signer.key", keys / "expired.pem", "", nullptr});
  test::WriteFile(dir / "game.jad",
                  SignedDescriptor(PlainJad(jar.size()), SignJarFile(dir / "game.jar", key.Key()),
                                   CertificateValues(key.Chain())));
  TUnJar unJar(nullptr);
  TSuiteCheck check = CheckSuite(dir / "game.jad", unJar);
  // Stops the test here if there are no findings, since the next check reads the first one.
  ASSERT_FALSE(check.findings.empty());
  EXPECT_EQ(check.findings[0].message,
            "MIDlet-Certificate-1-1 (CN=Test Signer) expired on 2021-01-01 00:00:00 UTC; the "
            "suite still installs unsigned: velmaret-cli jad --fresh, or --unset of the "
            "signature attributes");
  // Valid then, and so no finding on the chain.
  TSuiteCheck then = CheckSuite(dir / "game.jad", unJar, {.now = 1593561600});  // 2020-07-01
  EXPECT_EQ(test::Brief(then), std::vector<std::string>{"jad:10:trust:n"});
}

}  // namespace
}  // namespace velmaret
