// Runs under a limit of the address space (setrlimit through the shell's ulimit, in the child
// that runs the command): threads that cannot be started and memory that runs out are said,
// never an abort or a count of work that was not done. As root RLIMIT_NPROC would not bite;
// RLIMIT_AS does for everyone.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;

// The sanitizers reserve far more address space than any such limit leaves.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitsApply = false;
#else
constexpr bool kLimitsApply = true;
#endif

test::CommandResult RunLimited(const std::string& folder, int kilobytes, const std::string& args) {
  return test::RunCommand("cd " + test::ShellQuote(folder) + " && ulimit -v " +
                          std::to_string(kilobytes) + " && exec " +
                          test::ShellQuote(test::CliPath()) + " " + args);
}

// A stored archive of count empty entries named by pattern (f000000, f000001, ...), written
// straight out: the directory alone is far larger than the limits below leave.
Bytes ManyEmptyEntries(int count, const char* pattern = "f%06d") {
  Bytes local, central;
  for (int i = 0; i < count; ++i) {
    char buffer[32];
    const auto length = static_cast<uint16_t>(std::snprintf(buffer, sizeof buffer, pattern, i));
    const std::string name(buffer, length);
    const auto offset = static_cast<uint32_t>(local.size());
    test::PutLe32(local, 0x04034B50);
    for (uint16_t v : {10, 0, 0, 0, 0x5A21}) test::PutLe16(local, v);
    for (uint32_t v : {0u, 0u, 0u}) test::PutLe32(local, v);
    test::PutLe16(local, length);
    test::PutLe16(local, 0);
    local.insert(local.end(), name.begin(), name.end());
    test::PutLe32(central, 0x02014B50);
    for (uint16_t v : {20, 10, 0, 0, 0, 0x5A21}) test::PutLe16(central, v);
    for (uint32_t v : {0u, 0u, 0u}) test::PutLe32(central, v);
    test::PutLe16(central, length);
    for (uint16_t v : {0, 0, 0, 0}) test::PutLe16(central, v);
    test::PutLe32(central, 0);
    test::PutLe32(central, offset);
    central.insert(central.end(), name.begin(), name.end());
  }
  Bytes zip = local;
  zip.insert(zip.end(), central.begin(), central.end());
  test::PutLe32(zip, 0x06054B50);
  test::PutLe32(zip, 0);
  test::PutLe16(zip, 0xFFFF);
  test::PutLe16(zip, 0xFFFF);
  test::PutLe32(zip, static_cast<uint32_t>(central.size()));
  test::PutLe32(zip, static_cast<uint32_t>(local.size()));
  test::PutLe16(zip, 0);
  return zip;
}

TEST(ResourceLimitsTest, MemoryThatRunsOutIsSaidAndNothingAfterItIsClaimed) {
  if (!kLimitsApply) GTEST_SKIP() << "the sanitizers need more address space";
  test::TempDir dir;
  test::WriteFile(dir / "a.zip", ManyEmptyEntries(300000));
  for (const std::string command : {"test", "extract -d out", "list"}) {
    SCOPED_TRACE(command);
    const test::CommandResult r = RunLimited(dir.Path(), 16000, command + " a.zip");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "velmaret-cli: a.zip: out of memory\n");
    EXPECT_EQ(r.out.find("300000"), std::string::npos);
    if (command == "test") {
      EXPECT_EQ(r.out, "0 tested, 0 failed\n");
    } else if (command != "list") {
      EXPECT_EQ(r.out, "0 extracted\n");
    }
  }
  // jad, whose selection takes every d.../MANIFEST.MF, is not told of a missing manifest.
  test::WriteFile(dir / "a.jar", ManyEmptyEntries(300000, "d%06d/MANIFEST.MF"));
  const test::CommandResult r = RunLimited(dir.Path(), 16000, "jad a.jar");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "velmaret-cli: a.jar: out of memory.\n");
}

TEST(ResourceLimitsTest, JadGoesOnWithTheThreadsItCanStart) {
  if (!kLimitsApply) GTEST_SKIP() << "the sanitizers need more address space";
  test::TempDir dir;
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) {
    const std::string stem = "s" + std::to_string(i);
    test::WriteFile(
        dir / (stem + ".jar"),
        test::ReadFile(test::FixturePath("real-jars/mtj-carmobile/CarMobileSystem.jar")));
    expected.push_back(stem + ".jad");
    expected.push_back(stem + ".jar");
  }
  // Each thread's stack alone is more than this limit leaves.
  const test::CommandResult r = RunLimited(dir.Path(), 20000, "jad -q -j 16 .");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // At most one notice, and every descriptor written; no file left behind.
  EXPECT_TRUE(r.err.empty() || (r.err.rfind("velmaret-cli: could start only ", 0) == 0 &&
                                r.err.find('\n') == r.err.size() - 1))
      << r.err;
  EXPECT_EQ(test::ListFiles(dir.Path()), expected);
}

}  // namespace
}  // namespace velmaret
