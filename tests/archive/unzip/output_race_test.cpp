// Output folders swapped for links while a run writes into them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::ZipBuilder;

// Waits until path exists, then renames folder aside and puts a link to target in its place;
// gives up after a few seconds. Runs in a child process beside the extraction.
[[noreturn]] void SwapFolderForLink(const std::string& path, const std::string& folder,
                                    const std::string& target) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat st {};
  while (lstat(path.c_str(), &st) != 0)
    if (std::chrono::steady_clock::now() > until) _exit(2);
  if (rename(folder.c_str(), (folder + ".aside").c_str()) != 0) _exit(3);
  if (symlink(target.c_str(), folder.c_str()) != 0) _exit(4);
  _exit(0);
}

TEST(OutputRaceTest, AFolderSwappedForALinkMidRunLeavesNothingOutsideTheTarget) {
  ZipBuilder builder;
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d/f%04d", i);
    builder.Add(name, "x");
  }
  const test::Bytes zip = builder.Build();
  const auto start = std::chrono::steady_clock::now();
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    test::TempDir dir;
    test::WriteFile(dir / "a.zip", zip);
    ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    const pid_t helper = fork();
    ASSERT_GE(helper, 0);
    if (helper == 0) SwapFolderForLink(dir / "out/d/f0001", dir / "out/d", dir / "elsewhere");
    const test::CommandResult r =
        test::RunCommand("cd " + test::ShellQuote(dir.Path()) + " && " +
                         test::ShellQuote(test::CliPath()) + " extract -d out a.zip");
    int status = 0;
    waitpid(helper, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the swap was not made";

    EXPECT_EQ(test::ListFiles(dir / "elsewhere"), std::vector<std::string>{});
    // Every file that was written is below out, and the count says how many were.
    int written = 0;
    for (const std::string& f : test::ListFiles(dir / "out")) {
      struct stat st {};
      ASSERT_EQ(lstat((dir / ("out/" + f)).c_str(), &st), 0) << f;
      if (S_ISREG(st.st_mode)) ++written;
    }
    EXPECT_NE(r.out.find(std::to_string(written) + " extracted"), std::string::npos) << r.out;
    if (r.exitCode == 0) {
      EXPECT_EQ(written, 3000);
    }
  }
  // Twenty runs of a few thousand small files, with a helper each.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 120);
}

}  // namespace
}  // namespace velmaret
