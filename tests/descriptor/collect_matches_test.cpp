#include <gtest/gtest.h>

#include "descriptor/create_jad.h"
#include "platform/exception.h"

namespace velmaret {
namespace {

TEST(CollectMatches, JoinsTheGroupOverAllMatches) {
  struct Case {
    const char* pattern;
    std::string text;
    int group;
    std::string result;
  } cases[] = {
      {"(.*)[.]", "game.demo.jar", 1, "game.demo"},
      {"(.*)[.]", "game.demo.jar", 0, "game.demo."},
      {"(.*)[.]", "noext", 1, ""},
      {"(.*)[.]", ".jar", 1, ""},
      {"(.*)[.]", "a\nb.jar", 1, "a\nb"},  // "." matches a line feed
      {"([0-9]+)", "a1b22c333", 1, "122333"},
      {"(a)|(b)", "ab", 2, "b"},  // a group that did not take part gives nothing
      {"(x)", "xyx", 2, ""},      // beyond the pattern's groups
      {"x*", "axb", 0, "x"},      // empty matches move one character on
      {"(b*)", "abba", 1, "bb"},
      {"^a", "aaa", 0, "a"},      // "^" is the start of the whole text only
      {"a$", "a\na\n", 0, ""},    // "$" is the end of the whole text, not before a final LF
      {"A", "aA", 0, "A"},        // case-sensitive
      {"(a+)", "aaa", 1, "aaa"},  // greedy
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollectMatches(c.pattern, c.text, c.group), c.result)
        << c.pattern << " on " << c.text << " group " << c.group;
  }
}

TEST(CollectMatches, KeepsGroupsUpToFourteen) {
  std::string pattern, text;
  for (char c = 'a'; c <= 'p'; ++c) {  // 16 groups
    pattern += std::string("(") + c + ")";
    text += c;
  }
  EXPECT_EQ(CollectMatches(pattern, text, 14), "n");
  EXPECT_EQ(CollectMatches(pattern, text, 15), "");
  EXPECT_EQ(CollectMatches(pattern, text, 255), "");
}

TEST(CollectMatches, RaisesOnAPatternThatDoesNotCompile) {
  EXPECT_THROW(CollectMatches("(", "x", 0), Exception);
}

TEST(NameStem, NamesTheDescriptorAfterTheJar) {
  struct Case {
    const char* jar;
    const char* stem;
    const char* descriptor;
  } cases[] = {
      {"/home/u/game.demo.jar", "game.demo", "/home/u/game.demo.jad"},
      {"/home/u/GAME.JAR", "GAME", "/home/u/GAME.jad"},
      {"/home/u/noext", "", "/home/u/.jad"},
      {"/j/build-1:2.jar", "build-1:2", "/j/build-1:2.jad"},  // ":" is an ordinary character
      {"/a.b/c", "", "/a.b/.jad"},                            // a "." in a folder does not count
      {"app.jar", "app", "app.jad"},
      {"/app.jar", "app", "/app.jad"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameStem(c.jar), c.stem) << c.jar;
    EXPECT_EQ(DescriptorPath(c.jar), c.descriptor) << c.jar;
  }
}

}  // namespace
}  // namespace velmaret
