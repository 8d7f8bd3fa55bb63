#include "descriptor/jar_collection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(JarCollection, FoldersStandForTheirJarsInByteOrderAndOtherPathsForThemselves) {
  TempDir dir;
  ::mkdir((dir / "lib").c_str(), 0755);
  ::mkdir((dir / "lib/sub").c_str(), 0755);
  ::mkdir((dir / "other").c_str(), 0755);
  WriteFile(dir / "lib/b.jar", "b");
  WriteFile(dir / "lib/A.JAR", "a");
  WriteFile(dir / "lib/sub/c.Jar", "c");
  WriteFile(dir / "lib/notes.txt", "n");
  WriteFile(dir / "lib/jar", "no dot");
  WriteFile(dir / "other/d.jar", "d");
  // Links: to a folder (not followed), to a JAR file (taken), dangling (left out).
  ASSERT_EQ(::symlink((dir / "other").c_str(), (dir / "lib/to-other").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "other/d.jar").c_str(), (dir / "lib/e.jar").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "missing.jar").c_str(), (dir / "lib/f.jar").c_str()), 0);

  std::vector<std::string> jars =
      CollectJars({dir / "z.jar", dir / "lib", dir / "readme.txt"}, false);
  EXPECT_EQ(jars, (std::vector<std::string>{dir / "z.jar", dir / "lib/A.JAR", dir / "lib/b.jar",
                                            dir / "lib/e.jar", dir / "lib/sub/c.Jar",
                                            dir / "readme.txt"}));

  // Dropped files: only names ending in .jar are taken; a named link to a folder is followed.
  ASSERT_EQ(::symlink((dir / "other").c_str(), (dir / "named").c_str()), 0);
  EXPECT_EQ(CollectJars({dir / "readme.txt", dir / "x.JAR", dir / "named"}, true),
            (std::vector<std::string>{dir / "x.JAR", dir / "named/d.jar"}));
}

// A folder's name sorts with the "/" after it: a.b/ comes before a.jar, a/ after it and before
// ab.jar, as their paths do. The compact list holds the same paths.
TEST(JarCollection, SubfoldersTakeThePlaceOfTheirPaths) {
  TempDir dir;
  for (const char* folder : {"lib", "lib/a", "lib/a.b", "lib/a/z"})
    ::mkdir((dir / folder).c_str(), 0755);
  const std::vector<std::string> expected = {
      dir / "lib/a-c.jar",   dir / "lib/a.b/x.jar", dir / "lib/a.jar", dir / "lib/a/y.jar",
      dir / "lib/a/z/w.jar", dir / "lib/a0.jar",    dir / "lib/ab.jar"};
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) WriteFile(*it, "j");
  EXPECT_EQ(CollectJars({dir / "lib"}, false), expected);
  const TJarList list = CollectJarList({dir / "lib", dir / "z.jar"}, false);
  ASSERT_EQ(list.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list.Path(i), expected[i]);
  EXPECT_EQ(list.Path(expected.size()), dir / "z.jar");
}

TEST(JarCollection, AnUnreadableFolderIsReportedAndTheRestCollected) {
  TempDir dir;
  ::mkdir((dir / "locked").c_str(), 0755);
  WriteFile(dir / "a.jar", "a");
  WriteFile(dir / "locked/b.jar", "b");
  ::chmod((dir / "locked").c_str(), 0);
  ::chmod(dir.Path().c_str(), 0755);
  int result = test::RunAsOrdinaryUser([&] {
    std::vector<std::string> unreadable;
    std::vector<std::string> jars = CollectJars(
        {dir.Path()}, false, [&](const std::string& folder, int) { unreadable.push_back(folder); });
    bool ok = jars == std::vector<std::string>{dir / "a.jar"} &&
              unreadable == std::vector<std::string>{dir / "locked"};
    return ok ? 0 : 1;
  });
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace velmaret
