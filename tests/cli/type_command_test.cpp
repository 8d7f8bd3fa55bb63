#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velmaret {
namespace {

using namespace test;

TEST(TypeCommand, PrintsOneTabSeparatedLinePerFile) {
  TempDir dir;
  Bytes zip = ZipBuilder().Add("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n").Build();
  const std::string dirStart = std::to_string(zip[zip.size() - 6] | zip[zip.size() - 5] << 8);
  WriteFile(dir / "app.jar", zip);
  WriteFile(dir / "app.zip", zip);
  WriteFile(dir / "local.zip", ZipBuilder().Add("a", "x").EndRecord(false).Build());
  Bytes rar = ToBytes("Rar!");
  rar.resize(64, 0);
  WriteFile(dir / "a.rar", rar);
  WriteFile(dir / "empty", Bytes{});
  const std::string files[] = {"app.jar", "app.zip", "local.zip", "a.rar", "empty", "missing"};
  std::string command = ShellQuote(CliPath()) + " type";
  for (const std::string& f : files) command += " " + ShellQuote(dir / f);

  CommandResult r = RunCommand(command);
  // The missing file keeps its line and gets the reason.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "velmaret-cli: " + (dir / "missing") + ": No such file or directory\n");
  EXPECT_EQ(r.out, dir / "app.jar" + "\tatJar\t" + dirStart + "\thtLocal,htCentral,htEnding\n" +
                       dir / "app.zip" + "\tatZip\t" + dirStart + "\thtLocal,htCentral,htEnding\n" +
                       dir / "local.zip" + "\tatZip\t0\thtLocal\n" + dir / "a.rar" +
                       "\tatRar\t0\t-\n" + dir / "empty" + "\tatNA\t-1\t-\n" + dir / "missing" +
                       "\tatNA\t-1\t-\n");
}

}  // namespace
}  // namespace velmaret
