/*
 * Checks that SignedDescriptor drops the signature attributes a descriptor already has, keeps its
 * other lines in order and adds the new lines after the last line that is not empty. The
 * certificate values come from a two-certificate test chain, while the signature is the plain text
 * SIG, since nothing here verifies it. Each row compares the whole text, so the order of lines and
 * their ends count too.
 */
#include "descriptor/signed_descriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "signing/base64_text.h"
#include "signing/trust_store.h"
#include "support/test_keys.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

TEST(SignedDescriptorTest, ReplacesEverySignatureAttributeAndKeepsTheRest) {
  const test::TestKeys& keys = test::SharedTestKeys();
  const std::vector<TSuiteCertificate> chain =
      PemCertificates(test::ToString(test::ReadFile(keys / "chain.pem")));
  ASSERT_EQ(chain.size(), 2u);
  const std::string added = "MIDlet-Certificate-1-1: " + Base64Encode(chain[0].Der()) +
                            "\r\nMIDlet-Certificate-1-2: " + Base64Encode(chain[1].Der()) +
                            "\r\nMIDlet-Jar-RSA-SHA1: SIG\r\n";
  struct {
    const char* name;
    std::string descriptor;
    std::string signedText;  // "{added}" stands for the new attributes
  } cases[] = {
      {"Unsigned", "A: 1\r\nB: 2\r\n", "A: 1\r\nB: 2\r\n{added}"},
      {"OldSignatureOfTwoChains",
       "MIDlet-Certificate-1-1: old\r\nA: 1\r\nMIDlet-Jar-RSA-SHA1: old\r\n"
       "MIDlet-Certificate-2-3: old\r\nB: 2\r\nMIDlet-Certificate-1-2: old\r\n",
       "A: 1\r\nB: 2\r\n{added}"},
      // Names that only look like the signature's stay.
      {"LookAlikes",
       "MIDlet-Certificate-1: x\r\nMIDlet-Certificate-01-1: x\r\nMIDlet-Jar-RSA-SHA1-1: x\r\n",
       "MIDlet-Certificate-1: x\r\nMIDlet-Certificate-01-1: x\r\nMIDlet-Jar-RSA-SHA1-1: x\r\n"
       "{added}"},
      {"EmptyLinesAtTheEndStayThere", "A: 1\r\n\r\n\r\n", "A: 1\r\n{added}\r\n\r\n"},
      {"LastLineWithoutEnd", "A: 1\nB: 2", "A: 1\nB: 2\r\n{added}"},
      {"Empty", "", "{added}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.signedText;
    // The 7 is the length of "{added}". Each row must hold the marker once: without it find gives
    // npos and replace throws.
    expected.replace(expected.find("{added}"), 7, added);
    EXPECT_EQ(SignedDescriptor(c.descriptor, "SIG", CertificateValues(chain)), expected);
  }
}

}  // namespace
}  // namespace velmaret
