/*
 * Makes the keys, certificates and keystores that signing tests need by running one shell script
 * in a temporary folder. The constructor does all the work and throws if the script fails, so a
 * TestKeys object that exists has its files. SharedTestKeys keeps one such object for the whole
 * program.
 */
#include "support/test_keys.h"

#include <stdexcept>

namespace velmaret::test {

namespace {

// set -e stops at the first failing command, and stderr goes to log.txt for the constructor to
// quote. The order matters: roots come before the certificates they issue, and signer.csr is used
// twice, once for signer.pem and once for expired.pem. The latter goes through openssl ca, with
// the ca.cnf written above it, because that command takes explicit start and end dates. The quoted
// CNF marker keeps the shell from expanding anything in the config.
const char kScript[] = R"(set -e
exec 2>log.txt
pw="$1"
printf '%s\n' "$pw" > password.txt
printf 'not-the-password\n' > wrong.txt
cat > ca.cnf <<'CNF'
[ ca ]
default_ca = test_ca
[ test_ca ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial.txt
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[ anything ]
commonName = supplied
[ root_ext ]
basicConstraints = critical,CA:true
keyUsage = keyCertSign,cRLSign
subjectKeyIdentifier = hash
CNF
: > index.txt
echo 1000 > serial.txt
openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3650 \
  -subj "/CN=Test Root" -addext basicConstraints=critical,CA:true
openssl req -x509 -newkey rsa:2048 -nodes -keyout other-root.key -out other-root.pem -days 3650 \
  -subj "/CN=Other Root" -addext basicConstraints=critical,CA:true
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out signer.key
openssl req -new -key signer.key -subj "/CN=Test Signer" -out signer.csr
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 365 \
  -out signer.pem
openssl ca -batch -config ca.cnf -cert root.pem -keyfile root.key -in signer.csr \
  -startdate 20200101000000Z -enddate 20210101000000Z -out expired.pem
cat signer.pem root.pem > chain.pem
openssl pkey -in signer.key -aes256 -passout file:password.txt -out signer-enc.key
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 30 \
  -subj "/CN=Other"
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ec.key
openssl req -x509 -new -key ec.key -out ec.pem -days 30 -subj "/CN=EC"
keytool -genkeypair -alias suite -keyalg RSA -keysize 2048 -dname CN=Keytool -validity 30 \
  -keystore store.p12 -storetype PKCS12 -storepass "$pw" -keypass "$pw" >/dev/null
keytool -exportcert -rfc -alias suite -keystore store.p12 -storepass "$pw" -file suite.pem >/dev/null
openssl pkcs12 -export -legacy -inkey signer.key -in signer.pem -certfile root.pem \
  -name old -out legacy.p12 -passout file:password.txt
for a in first second; do
  keytool -genkeypair -alias $a -keyalg RSA -keysize 2048 -dname CN=$a -validity 30 \
    -keystore two.p12 -storetype PKCS12 -storepass "$pw" -keypass "$pw" >/dev/null
done
)";

}  // namespace

TestKeys::TestKeys() {
  // After bash -c and the script, the word keys becomes $0 and the password $1. The script
  // contains single quotes itself, so it has to pass through ShellQuote.
  CommandResult made = RunCommand("cd " + ShellQuote(dir_.Path()) + " && bash -c " +
                                  ShellQuote(kScript) + " keys " + ShellQuote(kPassword));
  if (made.exitCode != 0)
    throw std::runtime_error("making the test keys failed (openssl and keytool are needed): " +
                             ToString(ReadFile(dir_ / "log.txt")));
}

const TestKeys& SharedTestKeys() {
  // Built at the first call and destroyed at program exit, which removes the folder. If the
  // constructor throws, the next call tries again.
  static const TestKeys keys;
  return keys;
}

}  // namespace velmaret::test
