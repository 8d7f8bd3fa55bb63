/*
 * Pins both directions of URL path coding: a table of names with their percent-encoded forms for
 * EncodePath, then well-formed and malformed paths for DecodePath, where a refusal is
 * std::nullopt.
 */
#include "serve/url_path.h"

#include <gtest/gtest.h>

namespace velmaret {
namespace {

TEST(UrlPath, EachPartKeepsOnlyWhatAPathSegmentMayHold) {
  struct Row {
    std::string name;
    std::string encoded;
  };
  const Row rows[] = {
      {"Chess-1.0_b~.jar", "Chess-1.0_b~.jar"},
      {"!$&'()*+,;=:@", "!$&'()*+,;=:@"},
      {"My Game.jar", "My%20Game.jar"},
      {"b?c#d%e", "b%3Fc%23d%25e"},
      {"\xC3\xBC.jar", "%C3%BC.jar"},
      {"a\r\nMIDlet-Delete-Confirm: x", "a%0D%0AMIDlet-Delete-Confirm:%20x"},
      {std::string("\0\x7F", 2), "%00%7F"},
  };
  // The slash between folder and name stays a separator, while the space in the folder becomes
  // %20.
  for (const Row& row : rows)
    EXPECT_EQ(EncodePath("sub dir/" + row.name), "sub%20dir/" + row.encoded) << row.name;
}

TEST(UrlPath, DecodingRefusesBrokenEscapesAndNul) {
  EXPECT_EQ(DecodePath("/sub%20dir/%c3%BC.jar"), "/sub dir/\xC3\xBC.jar");
  EXPECT_EQ(DecodePath("/%2e%2e%2Fx"), "/../x");  // decoded; the path rules refuse it
  // The explicit length 4 keeps the NUL and the b after it.
  for (const std::string& bad : {std::string("/a%"), std::string("/a%2"), std::string("/a%zz"),
                                 std::string("/a%00b"), std::string("/a\0b", 4)})
    EXPECT_EQ(DecodePath(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace velmaret
