/*
 * Checks JarSignatureVerifies against signatures and certificates made by the openssl command.
 * SetUp gives each test its own JAR, key and certificate, and the tests then change one input at a
 * time and expect false. The unchanged set is checked first, so that a later false can be put down
 * to the change.
 */
#include "signing/jar_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::ZipBuilder;

// Output of a shell command that must succeed, without its line break.
std::string Shell(const std::string& command) {
  test::CommandResult r = RunCommand(command);
  // A failed command is recorded but does not stop the test, so callers still get whatever output
  // there was.
  EXPECT_EQ(r.exitCode, 0) << command << "\n" << r.err;
  while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
  return r.out;
}

// A JAR signed with a fresh key by the openssl command, as a descriptor's signature and
// certificate attributes hold it.
class JarSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jar = dir / "game.jar";
    test::WriteFile(jar, ZipBuilder()
                             .Add("META-INF/MANIFEST.MF", "MIDlet-Name: Game\r\n")
                             .Add("a.class", std::string(3000, 'x'))
                             .Build());
    std::string key = ShellQuote(dir / "key.pem");
    // -nodes leaves the key without a passphrase, so the signing command below runs without a
    // prompt.
    Shell("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Test -days 2 -keyout " + key +
          " -out " + ShellQuote(dir / "cert.pem") + " 2>/dev/null");
    // The signature covers the whole file, so the JAR has to be written before this. base64 -w0
    // keeps the value on one line.
    signature = Shell("openssl dgst -sha1 -sign " + key + " " + ShellQuote(jar) + " | base64 -w0");
    certificate =
        Shell("openssl x509 -in " + ShellQuote(dir / "cert.pem") + " -outform DER | base64 -w0");
  }

  TempDir dir;
  std::string jar;
  std::string signature;
  std::string certificate;
};

TEST_F(JarSignatureTest, VerifiesTheSignedBytesAndNothingElse) {
  EXPECT_TRUE(JarSignatureVerifies(jar, signature, certificate));

  // Another key's certificate does not verify the signature.
  std::string other = ShellQuote(dir / "other.pem");
  Shell("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Other -days 2 -keyout " +
        ShellQuote(dir / "otherkey.pem") + " -out " + other + " 2>/dev/null");
  std::string otherCert = Shell("openssl x509 -in " + other + " -outform DER | base64 -w0");
  EXPECT_FALSE(JarSignatureVerifies(jar, signature, otherCert));

  // One changed byte of the JAR and the signature no longer holds.
  test::Bytes bytes = test::ReadFile(jar);
  // Flipping one bit changes the byte whatever it was and keeps the file's size.
  bytes[bytes.size() / 2] ^= 1;
  test::WriteFile(jar, bytes);
  EXPECT_FALSE(JarSignatureVerifies(jar, signature, certificate));
}

TEST_F(JarSignatureTest, AnythingThatDoesNotParseIsFalse) {
  // Half the certificate, trimmed to a multiple of four characters, is still well-formed base64,
  // so the refusal has to come from the incomplete DER inside it.
  std::string cut = certificate.substr(0, certificate.size() / 2);
  while (cut.size() % 4) cut.pop_back();
  // Dropping four base64 characters removes three bytes: the last case is valid base64 of 253
  // bytes, where a 2048-bit RSA signature has 256.
  struct Case {
    std::string path, signature, certificate;
  } cases[] = {
      {dir / "missing.jar", signature, certificate},
      {jar, "", certificate},
      {jar, signature, ""},
      {jar, "not base64!", certificate},
      {jar, signature, cut},
      {jar, signature, signature},
      {jar, signature.substr(4), certificate},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(JarSignatureVerifies(c.path, c.signature, c.certificate))
        << c.path << " " << c.signature.substr(0, 12) << " " << c.certificate.substr(0, 12);
}

}  // namespace
}  // namespace velmaret
