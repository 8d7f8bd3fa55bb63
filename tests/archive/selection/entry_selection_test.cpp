#include "archive/selection/entry_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/selection/internal_mask.h"

namespace velmaret {
namespace {

struct SelectionCase {
  const char* name;
  TStrings specs;
  bool recurse;
  TStrings excludes;
  bool selected;
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, SelectsAsExpected) {
  const SelectionCase& c = GetParam();
  TStrings specs = c.specs;
  EXPECT_EQ(IsEntrySelected(c.name, specs, c.recurse, c.excludes, nullptr), c.selected)
      << "name " << c.name << " first spec " << (c.specs.empty() ? "" : c.specs[0]);
}

const SelectionCase kSelectionCases[] = {
    // A file spec without folder matches the file-name part in any folder when recursing.
    {"META-INF/MANIFEST.MF", {"MANIFEST.MF"}, true, {}, true},
    {"MANIFEST.MF", {"MANIFEST.MF"}, true, {}, true},
    {"META-INF/", {"MANIFEST.MF"}, true, {}, false},
    {"META-INF/MANIFEST.MF", {"manifest.mf"}, true, {}, true},
    // Without recursion the folders must be the same.
    {"META-INF/MANIFEST.MF", {"MANIFEST.MF"}, false, {}, false},
    {"MANIFEST.MF", {"MANIFEST.MF"}, false, {}, true},
    {"META-INF/MANIFEST.MF", {"meta-inf/*.MF"}, false, {}, true},
    {"META-INF/sub/MANIFEST.MF", {"META-INF/*.MF"}, false, {}, false},
    // A file spec with folder matches the whole name; "*" spans separators.
    {"META-INF/sub/MANIFEST.MF", {"META-INF/*.MF"}, true, {}, true},
    {"a/b/c.txt", {"a/*"}, true, {}, true},
    {"x/a/b.txt", {"a/*"}, true, {}, false},
    // "\" is not the folder separator of stored names.
    {"META-INF/MANIFEST.MF", {"META-INF\\*"}, true, {}, false},
    {"META-INF/MANIFEST.MF", {"META-INF\\*"}, false, {}, false},
    {"META-INF/MANIFEST.MF", {"META-INF\\MANIFEST.MF"}, true, {}, false},
    // Empty lists and empty file specs select nothing.
    {"a.txt", {}, true, {}, false},
    {"a.txt", {"", ""}, true, {"*"}, false},
    {"", {"*"}, true, {}, false},
    // "*" takes every entry, folder entries included.
    {"META-INF/", {"*"}, true, {}, true},
    {"dir/sub/file", {"*"}, true, {}, true},
    {"dir/sub/file", {"*"}, false, {}, false},
    // The retry with "." appended: "*.*" takes names without a dot.
    {"Makefile", {"*.*"}, true, {}, true},
    {"src/Makefile", {"*.*"}, true, {}, true},
    {"README.txt", {"README"}, true, {}, false},
    {"README", {"readme"}, true, {}, true},
    // A literal file spec with "." is ruled out by the name's last character, but not where
    // the file spec's own "." can stand for what the name lacks.
    {"dir/", {"."}, true, {}, true},
    {"dir/abc", {"ABC."}, true, {}, true},
    {"dir/xabc", {"abc."}, true, {}, false},
    {"dir/abc.txt", {"abc."}, true, {}, false},
    // File specs are tried in order.
    {"lib/x.class", {"*.txt", "", "*.class"}, true, {}, true},
    // ":" separates the file-name part too.
    {"c:dir:a.bin", {"a.bin"}, true, {}, true},
    // Exclusion beats an exact file spec.
    {"a.txt", {"a.txt"}, true, {"*.TXT"}, false},
    {"dir/a.bin", {"*.bin"}, true, {"a.bin"}, true},
    {"dir/a.bin", {"*.txt", "*.bin"}, true, {"a.bin"}, false},
    {"dir/a.bin", {"*.txt", "*.bin"}, true, {"b.bin"}, true},
};

INSTANTIATE_TEST_SUITE_P(Table, SelectionTest, ::testing::ValuesIn(kSelectionCases));

TEST(SelectionListTest, RetryKeepsTheAppendedDotInTheList) {
  TStrings specs = {"README", "x.txt", "*"};
  EXPECT_TRUE(IsEntrySelected("README.txt", specs, true, {}, nullptr));
  EXPECT_EQ(specs, (TStrings{"README.", "x.txt", "*"}));
}

// One selection over the names of a directory keeps what it learnt of the lists, the "." a retry
// appended included, until a list changes: every change of a list, by whatever code, is seen at
// the next name without the selection being told.
TEST(SelectionListTest, PreparedSelectionFollowsTheListsItIsGiven) {
  TEntrySelection selection;
  TMaskList specs = {"README", "*.class"};
  const TMaskList none;
  EXPECT_FALSE(selection.Selected("doc/README.txt", specs, true, none, nullptr));
  EXPECT_EQ(specs, (TStrings{"README.", "*.class"}));
  EXPECT_TRUE(selection.Selected("README", specs, true, none, nullptr));
  EXPECT_TRUE(selection.Selected("a/B.CLASS", specs, true, none, nullptr));
  specs = {"*.txt"};
  EXPECT_FALSE(selection.Selected("a/B.CLASS", specs, true, none, nullptr));
  EXPECT_TRUE(selection.Selected("doc/README.txt", specs, true, none, nullptr));
  specs.clear();
  specs.push_back("*.CLASS");
  EXPECT_TRUE(selection.Selected("a/B.CLASS", specs, true, none, nullptr));
  // Another list object is followed as well.
  TMaskList other = {"*.txt"};
  EXPECT_FALSE(selection.Selected("a/B.CLASS", other, true, none, nullptr));
  // An exclusion's handler may change the lists: the next name sees them as it left them.
  const TMaskList excludes = {"*README.txt"};
  EXPECT_FALSE(selection.Selected("doc/README.txt", other, true, excludes,
                                  [&](const std::string&) { other = {"*.class"}; }));
  EXPECT_TRUE(selection.Selected("a/B.CLASS", other, true, excludes, nullptr));
}

// A name that RulesOutNamesEndingIn passes over by its last character, or RulesOutByFilePart by
// its file-name part, is one that Selected refuses, with the lists left as they were; tried for
// every name of up to five characters of a small alphabet (and a few longer ones) against lists
// that do and do not allow the shortcuts.
TEST(SelectionListTest, NamesRuledOutWithoutTestingAreNeverSelected) {
  const std::vector<TStrings> lists = {
      {"MANIFEST.MF"}, {"a."}, {"."},      {"x.A", "", "b.f"},  {},       {"a.f", "*.x"},
      {"d/a.f"},       {"af"}, {"a/F.f."}, {"a.a/f.", "x:A.f"}, {"a/.f"}, {"d/a.f", "af"}};
  std::vector<std::string> names{""};
  for (size_t begin = 0, length = 0; length < 5; ++length) {
    const size_t end = names.size();
    for (size_t i = begin; i < end; ++i)
      for (char c : {'a', 'F', 'f', '.', '/', 'x', 'A', ':'}) names.push_back(names[i] + c);
    begin = end;
  }
  names.insert(names.end(), {"META-INF/MANIFEST.MF", "meta-inf/manifest.mf", "a/b/c.F", "d\\a.f",
                             "x/a.f\\", "\xC3\xA1.f", std::string("a.f\0x", 5)});
  const TMaskList none;
  int byLast = 0, byFilePart = 0;
  for (const TStrings& list : lists) {
    for (bool recurse : {true, false}) {
      TEntrySelection selection;
      for (const std::string& name : names) {
        if (name.empty()) continue;
        TMaskList specs = list;
        const bool last = selection.RulesOutNamesEndingIn(name.back(), specs, recurse, none);
        const bool filePart = selection.RulesOutByFilePart(name, specs, none);
        if (!last && !filePart) continue;
        byLast += last;
        byFilePart += filePart;
        ASSERT_FALSE(selection.Selected(name, specs, recurse, none, nullptr)) << name;
        ASSERT_EQ(specs, list) << name;
      }
    }
  }
  EXPECT_GT(byLast, 0);
  EXPECT_GT(byFilePart, 0);
  // Exclusion masks keep every name in.
  TEntrySelection selection;
  const TMaskList specs = {"MANIFEST.MF"};
  EXPECT_FALSE(selection.RulesOutNamesEndingIn('x', specs, true, {"*.y"}));
  EXPECT_TRUE(selection.RulesOutNamesEndingIn('x', specs, true, none));
  EXPECT_FALSE(selection.CanRuleOutByLastByte(specs, false, none));
  EXPECT_FALSE(selection.CanRuleOutByFilePart(specs, {"*.y"}));
  // A file spec with a folder rules out names by their file-name part, too.
  EXPECT_TRUE(selection.RulesOutByFilePart("d/b.f", TMaskList{"d/a.f"}, none));
  EXPECT_FALSE(selection.RulesOutByFilePart("e/A.F", TMaskList{"d/a.f"}, none));
  // Names the walk would not take as they stand are left to Selected.
  for (const char* name : {"d\\x.f", "\xC3\xA1.f"})
    EXPECT_FALSE(selection.RulesOutByFilePart(name, specs, none)) << name;
}

TEST(SelectionListTest, OnExcludeFileReceivesTheNameAsTested) {
  std::vector<std::string> excluded;
  auto record = [&](const std::string& n) { excluded.push_back(n); };

  TStrings one = {"*.bin"};
  EXPECT_FALSE(IsEntrySelected("dir/a.bin", one, true, {"dir/*"}, record));
  // The second pass tests the file-name part the first pass left behind.
  TStrings two = {"*.txt", "*.bin"};
  EXPECT_FALSE(IsEntrySelected("dir/a.bin", two, true, {"a.bin"}, record));
  // And with the "." the retry appended.
  TStrings three = {"*.txt", "x"};
  EXPECT_FALSE(IsEntrySelected("dir/Makefile", three, true, {"MAKEFILE."}, record));
  EXPECT_EQ(excluded, (std::vector<std::string>{"dir/a.bin", "a.bin", "Makefile."}));
}

struct MaskCase {
  const char* name;
  const char* mask;
  bool match;
};

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, MatchesAsExpected) {
  const MaskCase& c = GetParam();
  EXPECT_EQ(MatchNameToMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

const MaskCase kMaskCases[] = {
    {"abc", "abc", true},
    {"ABC", "abc", true},
    {"abd", "abc", false},
    {"abc", "", false},
    {"", "", false},
    {"", "*", true},
    {"abc", "abc.", true},
    {"abc.txt", "abc.", false},
    {"abc.", "abc.", true},
    {"ab", "a*?b", true},
    {"ab", "ab?", false},
    {"abc", "ab?", true},
    {"ab", "a?", true},
    {"a", "a*", true},
    {"ab", "a***b", true},
    {"abcabd", "*abd", true},
    {"abcab", "*ab?", false},
    {"aXbXc", "a*b*c", true},
    {"axbxcx", "a*b*c", false},
    {"[x]", "[x]", true},
    {"x", "[x]", false},
    {"mississippi", "m*iss*ppi", true},
    {"mississippi", "m*iss*ppx", false},
    // Letters beyond ASCII are compared exactly.
    {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false},
    {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9", true},
};

INSTANTIATE_TEST_SUITE_P(Table, MaskTest, ::testing::ValuesIn(kMaskCases));

TEST(InternalMaskTest, CompilesOneItemPerCharacterAndAnEndItem) {
  TInternalMask mask("a*?b?*");
  const auto& items = mask.Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[0].star);
  EXPECT_EQ(items[0].character, 'A');
  EXPECT_TRUE(items[1].star);  // "*?" added nothing, the star goes to "b"
  EXPECT_EQ(items[1].character, 'B');
  EXPECT_EQ(items[2].kind, MaskItem::kAny);
  EXPECT_TRUE(items[3].star);  // the trailing "*" stars the end of the name
  EXPECT_EQ(items[3].character, 0);
  EXPECT_FALSE(mask.EndsWithDot());
  EXPECT_TRUE(TInternalMask("x.").EndsWithDot());
}

// More starred literals than resume points: backtracking must still find the match (and never
// write past its points).
TEST(InternalMaskTest, ManyStarGroupsNeedBacktrackingBeyondTheLimit) {
  std::string mask;
  std::string name;
  for (int i = 0; i < 3 * TInternalMask::kMaxResumePoints; ++i) {
    mask += "*ab";
    name += "aaab";  // every "a" is a false start for its group
  }
  EXPECT_TRUE(MatchNameToMask(name, mask));
  EXPECT_TRUE(MatchNameToMask(name + "x", mask + "?"));
  EXPECT_FALSE(MatchNameToMask(name, mask + "ab"));
  EXPECT_FALSE(MatchNameToMask(name.substr(1) + "ac", mask + "*ab"));
}

}  // namespace
}  // namespace velmaret
