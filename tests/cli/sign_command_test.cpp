// velmaret-cli sign and certs: signatures that the openssl command verifies, the refusals, and
// passwords that never show.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_keys.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::CommandResult;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// The tests build a small game.jar in a temporary folder, run sign, certs or check there and judge
// the resulting descriptor, mostly with the openssl command instead of the program's own reading.
// WriteGame supplies the JAR and RunCli the run. ExpectSignedWith then reads game.jad back, so a
// sign run in the same folder has to come before it. Keys and certificates come from one shared
// set. RunOnTerminal replaces RunCli where a password prompt must be answered.
const std::string kManifest =
    "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Me\r\n"
    "MIDlet-1: Game, , Game\r\nMicroEdition-Profile: MIDP-2.0\r\n"
    "MicroEdition-Configuration: CLDC-1.1\r\n";

std::string Cli() { return ShellQuote(test::CliPath()); }

// Runs velmaret-cli in dir, away from any terminal, so that nothing can ask for a password.
CommandResult RunCli(const std::string& dir, const std::string& args) {
  // setsid puts the program in a new session, which has no controlling terminal to prompt on. With
  // -w it waits for the program and hands on its exit status even where it has to fork, so the
  // exit codes that the tests compare are the program's own.
  return RunCommand("cd " + ShellQuote(dir) + " && setsid -w " + Cli() + " " + args);
}

// The result is already quoted for a shell command line. Where a path goes to execv, to ReadFile
// or to ExpectSignedWith, which quotes it itself, the tests use keys / name instead.
std::string Key(const std::string& name) { return ShellQuote(test::SharedTestKeys() / name); }

// The name game.jar is fixed because ExpectSignedWith verifies the signature against that file and
// reads game.jad beside it.
void WriteGame(const std::string& dir) {
  test::WriteFile(dir + "/game.jar", test::ZipBuilder()
                                         .Add("META-INF/MANIFEST.MF", kManifest, 8)
                                         .Add("Game.class", "\xCA\xFE\xBA\xBE")
                                         .Build());
}

// The value of an attribute of a descriptor's text.
std::string Value(const std::string& jad, const std::string& name) {
  // The line end before the name and the colon after it keep a name from matching inside a longer
  // one: MIDlet-Certificate-1-1 is not found in MIDlet-Certificate-1-10. An attribute on the very
  // first line has no line end before it and so counts as absent. Absent and empty both give "".
  size_t at = jad.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  // The 4 is the two bytes of the line end plus the colon and the space. For MIDlet-Name, 11
  // characters long and matched at 20, the value starts at 35.
  at += name.size() + 4;
  return jad.substr(at, jad.find("\r\n", at) - at);
}

// Whether the openssl command finds the descriptor's signature to be the JAR's, made with the
// key of certificate (PEM), and the descriptor's certificates to be certs (PEM files), as DER.
void ExpectSignedWith(const std::string& dir, const std::string& certificate,
                      const std::vector<std::string>& certs) {
  const std::string jad = test::ToString(test::ReadFile(dir + "/game.jad"));
  // The value is one long line, which openssl base64 decodes only with -A.
  test::WriteFile(dir + "/sig.b64", Value(jad, "MIDlet-Jar-RSA-SHA1") + "\n");
  CommandResult verified =
      RunCommand("cd " + ShellQuote(dir) + " && openssl base64 -d -A -in sig.b64 -out sig.bin && " +
                 "openssl x509 -in " + ShellQuote(certificate) + " -pubkey -noout > pub.pem && " +
                 "openssl dgst -sha1 -verify pub.pem -signature sig.bin game.jar");
  // The commands are joined by &&, so a value that does not decode or a certificate that cannot be
  // read also leaves this text out, and the error output tells which step stopped.
  EXPECT_EQ(verified.out, "Verified OK\n") << verified.err;
  for (size_t i = 0; i < certs.size(); ++i) {
    // Attribute numbers start at 1, so certs[0] is compared with MIDlet-Certificate-1-1. The order
    // of certs therefore matters: the signer first, then its issuer.
    const std::string name = "MIDlet-Certificate-1-" + std::to_string(i + 1);
    test::WriteFile(dir + "/cert.b64", Value(jad, name) + "\n");
    // The expected PEM file is converted to DER so that cmp compares the bytes of the certificates
    // themselves, free of differences in line breaks or surrounding text.
    CommandResult same = RunCommand("cd " + ShellQuote(dir) +
                                    " && openssl base64 -d -A -in cert.b64 -out got.der && " +
                                    "openssl x509 -in " + ShellQuote(certs[i]) +
                                    " -outform DER -out want.der && " + "cmp got.der want.der");
    EXPECT_EQ(same.exitCode, 0) << name << same.out << same.err;
  }
  // One past the end must be absent: with two certificates this looks for MIDlet-Certificate-1-3.
  // It catches a chain that is too long and certificates left over from an earlier signing.
  EXPECT_EQ(Value(jad, "MIDlet-Certificate-1-" + std::to_string(certs.size() + 1)), "");
  // Each value on one line, and every line "name: value".
  for (size_t at = 0; at < jad.size();) {
    size_t end = jad.find("\r\n", at);
    // This must stop the function, not just record a failure: npos + 2 wraps around to 1, and the
    // loop would start over without end.
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(jad.substr(at, end - at).find(": "), std::string::npos);
    at = end + 2;
  }
}

TEST(SignCommand, SignsWithAnEncryptedPemKeyAndATwoCertificateChain) {
  const test::TestKeys& keys = test::SharedTestKeys();
  TempDir dir;
  WriteGame(dir.Path());
  CommandResult run =
      RunCli(dir.Path(), "sign --key " + Key("signer-enc.key") + " --cert " + Key("chain.pem") +
                             " --password-file " + Key("password.txt") + " game.jar");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "game.jad\n");
  EXPECT_EQ(run.err, "");
  // chain.pem holds both certificates, and the descriptor must carry them in this order.
  ExpectSignedWith(dir.Path(), keys / "signer.pem", {keys / "signer.pem", keys / "root.pem"});
  // The descriptor is jad's, and then the signature.
  const std::string jad = test::ToString(test::ReadFile(dir / "game.jad"));
  const std::string head =
      "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(dir / "game.jar").size()) +
      "\r\nMIDlet-Jar-URL: game.jar\r\n";
  // The size and the URL have to be the first two lines, in this order, with the JAR's actual byte
  // count.
  EXPECT_EQ(jad.substr(0, head.size()), head);
  // The whole manifest is searched for as one piece, so its attributes must appear unchanged, in
  // their order and with nothing in between.
  EXPECT_NE(jad.find(kManifest), std::string::npos);
  // What check says of it.
  CommandResult check = RunCli(dir.Path(), "check --trust " + Key("root.pem") + " game.jad");
  EXPECT_EQ(check.exitCode, 0) << check.out;
  EXPECT_EQ(check.out, "game.jad: 0 errors, 0 warnings (with game.jar)\n");
  // A folder of roots: its files without a certificate (keys, notes) are passed over.
  CommandResult folder =
      RunCli(dir.Path(), "check --trust " + ShellQuote(keys.Path()) + " game.jad");
  EXPECT_EQ(folder.exitCode, 0) << folder.out << folder.err;
}

TEST(SignCommand, SignsFromAKeytoolKeystoreAndPicksAnEntryByAlias) {
  const test::TestKeys& keys = test::SharedTestKeys();
  TempDir dir;
  WriteGame(dir.Path());
  // No --cert is given: the certificate comes out of the keystore along with the key. With -q the
  // name of the written descriptor is not printed either, hence the empty output below.
  CommandResult run = RunCli(dir.Path(), "sign -q --key " + Key("store.p12") + " --password-file " +
                                             Key("password.txt") + " game.jar");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  ExpectSignedWith(dir.Path(), keys / "suite.pem", {keys / "suite.pem"});

  // A keystore of older tools: its ciphers, and the chain built from its certificates.
  ASSERT_EQ(RunCli(dir.Path(), "sign -q --key " + Key("legacy.p12") + " --password-file " +
                                   Key("password.txt") + " game.jar")
                .exitCode,
            0);
  // This run wrote over the descriptor of the run before, so the check also covers going from one
  // certificate to two.
  ExpectSignedWith(dir.Path(), keys / "signer.pem", {keys / "signer.pem", keys / "root.pem"});

  // Signing again replaces every signature attribute: one chain of one certificate.
  ASSERT_EQ(RunCli(dir.Path(), "sign --key " + Key("two.p12") + " --alias second" +
                                   " --password-file " + Key("password.txt") + " game.jar")
                .exitCode,
            0);
  CommandResult certs = RunCli(dir.Path(), "certs game.jad");
  EXPECT_EQ(certs.exitCode, 0);
  EXPECT_NE(certs.out.find("game.jad: chain 1, 1 certificate\n  1-1 subject: CN=second\n"),
            std::string::npos)
      << certs.out;
  const std::string jad = test::ToString(test::ReadFile(dir / "game.jad"));
  // The descriptor held two certificates before this signing and the new chain has one, so the
  // second attribute must have been removed and not merely left alone.
  EXPECT_EQ(jad.find("MIDlet-Certificate-1-2"), std::string::npos);
  // The first and the last occurrence coincide only if the attribute is not there twice.
  EXPECT_EQ(jad.find("MIDlet-Jar-RSA-SHA1"), jad.rfind("MIDlet-Jar-RSA-SHA1"));
}

// The descriptor is jad's with its update rules: what only the old one held stays, and an old
// signature is replaced; --output puts it elsewhere.
TEST(SignCommand, UpdatesTheOldDescriptorAndWritesBelowOutput) {
  const test::TestKeys& keys = test::SharedTestKeys();
  TempDir dir;
  WriteGame(dir.Path());
  // Both old signature values share one text, so a single search further down shows whether either
  // of them survived. The first attribute occurs in neither the manifest nor the signature, so it
  // can only come from this file.
  test::WriteFile(dir / "game.jad",
                  std::string("Glu-Cheats-Enable: true\r\nMIDlet-Jar-RSA-SHA1: c3RhbGU=\r\n"
                              "MIDlet-Certificate-1-1: c3RhbGU=\r\n"));
  CommandResult run = RunCli(
      dir.Path(), "sign --key " + Key("signer.key") + " --cert " + Key("chain.pem") + " game.jar");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectSignedWith(dir.Path(), keys / "signer.pem", {keys / "signer.pem", keys / "root.pem"});
  const std::string jad = test::ToString(test::ReadFile(dir / "game.jad"));
  EXPECT_NE(jad.find("\r\nGlu-Cheats-Enable: true\r\n"), std::string::npos) << jad;
  EXPECT_EQ(jad.find("c3RhbGU="), std::string::npos) << jad;

  CommandResult elsewhere = RunCli(dir.Path(), "sign -o out --key " + Key("signer.key") +
                                                   " --cert " + Key("chain.pem") + " game.jar");
  ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_EQ(elsewhere.out, "out/game.jad\n");
  CommandResult check = RunCli(dir.Path(), "check --trust " + Key("root.pem") + " out/game.jad");
  // The JAR is not copied to out: the descriptor written there leads back to the one in the folder
  // above, and check finds it by that path.
  EXPECT_EQ(check.out, "out/game.jad: 0 errors, 0 warnings (with out/../game.jar)\n");
}

// Each refusal: exit 1, one line that says why, and nothing written.
TEST(SignCommand, RefusesKeysThatCannotSignAndWritesNothing) {
  // args goes between sign and game.jar, and says is only a part of the expected line, so paths
  // and prefixes around it are left open. Relative names such as missing.key refer to the
  // temporary folder, and one case offers game.jar itself as the key.
  struct {
    const char* name;
    std::string args;
    std::string says;
  } cases[] = {
      {"NotRsa", "--key " + Key("ec.key") + " --cert " + Key("ec.pem"), "not RSA"},
      {"CertificateOfAnotherKey", "--key " + Key("signer.key") + " --cert " + Key("other.pem"),
       "the first certificate (CN=Other) does not belong to the key"},
      {"WrongPemPassword",
       "--key " + Key("signer-enc.key") + " --cert " + Key("chain.pem") + " --password-file " +
           Key("wrong.txt"),
       "wrong password"},
      {"WrongKeystorePassword",
       "--key " + Key("store.p12") + " --password-file " + Key("wrong.txt"), "wrong password"},
      {"NoPasswordWithoutATerminal",
       "--key " + Key("signer-enc.key") + " --cert " + Key("chain.pem"),
       "the key is encrypted, and no password was given"},
      {"KeyMissing", "--key missing.key --cert " + Key("chain.pem"),
       "missing.key: No such file or directory"},
      {"KeyUnparsable", "--key game.jar --cert " + Key("chain.pem"),
       "game.jar: not a PEM private key or a PKCS#12 keystore"},
      {"CertificatesUnparsable", "--key " + Key("signer.key") + " --cert " + Key("password.txt"),
       "holds no PEM certificate"},
      {"PemKeyWithoutCertificates", "--key " + Key("signer.key"), "give them with --cert"},
      {"SeveralEntries", "--key " + Key("two.p12") + " --password-file " + Key("password.txt"),
       "the keystore holds 2 keys ('first', 'second'); choose one with --alias"},
      {"UnknownAlias",
       "--key " + Key("two.p12") + " --alias third --password-file " + Key("password.txt"),
       "the keystore holds no key named 'third'"},
      {"PasswordFileMissing", "--key " + Key("store.p12") + " --password-file gone.txt",
       "gone.txt: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteGame(dir.Path());
    // A descriptor that is already there shows that a refusal neither replaces nor empties it;
    // without one, only the creation of a new file could be noticed.
    test::WriteFile(dir / "game.jad", std::string("old"));
    CommandResult run = RunCli(dir.Path(), "sign " + c.args + " game.jar");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The exact list also rules out temporary or half-written files.
    EXPECT_EQ(test::ListFiles(dir.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
    EXPECT_EQ(test::ToString(test::ReadFile(dir / "game.jad")), "old");
  }
}

// Neither the password nor any of the key's own bytes appear in what sign prints, in the help,
// in usage errors or in the descriptor.
TEST(SignCommand, NeverShowsThePasswordOrTheKey) {
  const test::TestKeys& keys = test::SharedTestKeys();
  const std::string password = test::TestKeys::kPassword;
  std::string keyText = test::ToString(test::ReadFile(keys / "signer.key"));
  // A line from the middle of the key's base64.
  const std::string keyLine = keyText.substr(keyText.find('\n', 40) + 1, 64);
  TempDir dir;
  WriteGame(dir.Path());
  // The runs share one folder and their order matters: the first writes the game.jad that certs
  // and check read at the end and that is searched after the loop.
  const std::string runs[] = {
      "sign --key " + Key("signer-enc.key") + " --cert " + Key("chain.pem") + " --password-file " +
          Key("password.txt") + " game.jar",
      "sign --key " + Key("signer-enc.key") + " --cert " + Key("other.pem") + " --password-file " +
          Key("password.txt") + " game.jar",
      "sign --key " + Key("store.p12") + " --password-file " + Key("wrong.txt") + " game.jar",
      "sign --key " + Key("signer.key") + " --cert " + Key("signer.key") + " game.jar",
      "sign --key " + Key("password.txt") + " game.jar",
      "sign --password=" + password + " --key " + Key("store.p12") + " game.jar",
      "sign --password " + password + " --key " + Key("store.p12") + " game.jar",
      "certs game.jad",
      "check game.jad",
  };
  for (const std::string& args : runs) {
    CommandResult run = RunCli(dir.Path(), args);
    // The words PRIVATE KEY stand for the header of a PEM key, so an echoed key file is noticed
    // even when it is not the one that keyLine was taken from.
    for (const std::string& secret : {password, keyLine, std::string("PRIVATE KEY")}) {
      EXPECT_EQ(run.out.find(secret), std::string::npos) << args << "\n" << run.out;
      EXPECT_EQ(run.err.find(secret), std::string::npos) << args << "\n" << run.err;
    }
  }
  CommandResult asArgument =
      RunCli(dir.Path(), "sign --password=" + password + " --key " + Key("store.p12") + " x.jar");
  // Exit 2 marks a usage error, as opposed to the 1 of a refused key. There is no x.jar in the
  // folder, yet the message is about the password: the option is rejected before the file matters.
  EXPECT_EQ(asArgument.exitCode, 2);
  EXPECT_NE(asArgument.err.find("a password is never an argument"), std::string::npos);
  const std::string jad = test::ToString(test::ReadFile(dir / "game.jad"));
  EXPECT_EQ(jad.find(password), std::string::npos);
  EXPECT_EQ(jad.find(keyLine), std::string::npos);
}

// Runs velmaret-cli on a terminal of its own, typing `typed` once it asks; gives everything the
// terminal showed and the exit status.
std::pair<std::string, int> RunOnTerminal(const std::vector<std::string>& args,
                                          const std::string& dir, const std::string& typed) {
  const std::string cli = test::CliPath();
  // argv holds bare pointers into cli and args, so both must stay unchanged until execv has run in
  // the child. execv also needs the null pointer at the end.
  std::vector<char*> argv{const_cast<char*>(cli.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int master = -1;
  // The child gets the new terminal as its controlling terminal and as its standard input, output
  // and error, so prompts, results and errors all arrive mixed through master.
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    // _exit and not exit: the child is a copy of the test process and must not run its exit
    // handlers or flush its buffers a second time.
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  bool typedYet = false;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The 20 seconds apply to each wait for output and not to the whole run. A timeout ends the
    // loop with whatever was shown so far.
    if (poll(&p, 1, 20000) <= 0) break;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the child has gone: EIO
    shown.append(buffer, static_cast<size_t>(n));
    // A prompt can arrive split over several reads, so the search goes over all the text so far
    // and waits for the colon that ends it. typedYet keeps the prompt, which stays in shown, from
    // being answered again at the next read.
    if (!typedYet && shown.find("Password for ") != std::string::npos &&
        shown.find(": ", shown.find("Password for ")) != std::string::npos) {
      typedYet = true;
      if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) break;
    }
  }
  // Closing the master hangs up the terminal, so a child still waiting for input is not left
  // waiting while waitpid waits for it. This has to come first.
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  // An exit status is never negative, so -1 tells a child ended by a signal from one that failed.
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(SignCommand, TheTerminalAsksForThePasswordWithoutEcho) {
  const test::TestKeys& keys = test::SharedTestKeys();
  TempDir dir;
  WriteGame(dir.Path());
  // The arguments go to execv without a shell, so the paths must not be quoted as Key would do.
  // The line feed at the end of the typed text stands for the Enter key.
  auto [shown, status] = RunOnTerminal(
      {"sign", "--key", keys / "signer-enc.key", "--cert", keys / "chain.pem", "game.jar"},
      dir.Path(), std::string(test::TestKeys::kPassword) + "\n");
  EXPECT_EQ(status, 0) << shown;
  EXPECT_NE(shown.find("Password for " + keys / "signer-enc.key" + ": "), std::string::npos)
      << shown;
  // A terminal with echo on would send the typed characters back through master and into shown, so
  // their absence shows that echo was off.
  EXPECT_EQ(shown.find(test::TestKeys::kPassword), std::string::npos) << shown;
  // The terminal may turn a line feed into a carriage return and a line feed, so only the name is
  // searched for and not the whole line.
  EXPECT_NE(shown.find("game.jad"), std::string::npos) << shown;
  ExpectSignedWith(dir.Path(), keys / "signer.pem", {keys / "signer.pem", keys / "root.pem"});
}

TEST(CertsCommand, ShowsEachCertificateOfEachChain) {
  TempDir dir;
  WriteGame(dir.Path());
  ASSERT_EQ(RunCli(dir.Path(), "sign -q --key " + Key("signer.key") + " --cert " +
                                   Key("chain.pem") + " game.jar")
                .exitCode,
            0);
  CommandResult fingerprint = RunCommand("openssl x509 -in " + Key("signer.pem") +
                                         " -noout -fingerprint -sha1 -enddate -startdate");
  CommandResult run = RunCli(dir.Path(), "certs game.jar game.jad");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Cutting the output before the second certificate makes the searches below see the first one
  // only; otherwise a line of the root could satisfy them.
  const std::string signer = run.out.substr(0, run.out.find("  1-2 "));
  // Of the validity only the century is compared, so the test does not depend on the dates of the
  // key set.
  EXPECT_NE(signer.find("game.jad: chain 1, 2 certificates\n  1-1 subject: CN=Test Signer\n"
                        "      issuer:  CN=Test Root\n      valid:   20"),
            std::string::npos)
      << run.out;
  EXPECT_NE(signer.find("      key:     RSA 2048 bits\n"), std::string::npos);
  // A SHA-1 is 20 bytes, printed as 40 hex digits with 19 colons between them: 59 characters after
  // the equals sign. This leaves out the date lines that openssl prints as well.
  std::string sha1 = fingerprint.out.substr(fingerprint.out.find('=') + 1, 59);
  EXPECT_NE(signer.find("      SHA-1:   " + sha1 + "\n"), std::string::npos) << fingerprint.out;
  EXPECT_NE(run.out.find("  1-2 subject: CN=Test Root\n      issuer:  CN=Test Root\n"),
            std::string::npos);

  // The character @ is not in the base64 alphabet, so the value cannot be decoded.
  test::WriteFile(dir / "plain.jad",
                  std::string("MIDlet-Name: x\r\nMIDlet-Certificate-1-1: @@\r\n"));
  CommandResult bad = RunCli(dir.Path(), "certs plain.jad missing.jad");
  EXPECT_EQ(bad.exitCode, 2);
  // The certificate that does not parse is still counted and reported on standard output, and the
  // run goes on to missing.jad, whose failure goes to the error output.
  EXPECT_EQ(bad.out,
            "plain.jad: chain 1, 1 certificate\n  1-1 does not parse: "
            "MIDlet-Certificate-1-1 is not base64 DER X.509\n");
  EXPECT_EQ(bad.err, "velmaret-cli: missing.jad: File not found\n");
}

}  // namespace
}  // namespace velmaret
