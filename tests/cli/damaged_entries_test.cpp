// Entries whose data is cut short or damaged, and entries that would write no file: each one
// fails and is not counted.
#include <gtest/gtest.h>

#include "archive/component_types.h"
#include "platform/file_system.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::Bytes;
using test::ZipBuilder;
using test::ZipEntry;

// A deflate stream of one stored block of data that is not the last, followed by a block of
// the invalid type 3.
Bytes StoredBlockThenInvalid(const Bytes& data) {
  // The header bits sit lowest in the byte: bit 0 clear says that another block follows, bits 1
  // and 2 clear say stored. The other five bits are padding, as stored data starts on a byte
  // boundary.
  Bytes out = {0x00};
  // A stored block gives its length and then the complement, 16 bits each, so data may hold at
  // most 65535 bytes. The 32768 bytes used below give 0x8000 and 0x7FFF.
  test::PutLe16(out, static_cast<uint16_t>(data.size()));
  test::PutLe16(out, static_cast<uint16_t>(~data.size()));
  out.insert(out.end(), data.begin(), data.end());
  // 0x07 sets bit 0, so this claims to be the last block, and both type bits, which makes 3.
  out.push_back(0x07);
  return out;
}

TEST(DamagedEntriesTest, NoneOfThemPassesOrCounts) {
  const Bytes jar =
      test::ReadFile(test::FixturePath("real-jars/mtj-carmobile/CarMobileSystem.jar"));
  // The cut has to fall inside the third entry's data, so that the first two still test OK. The
  // JAR must have at least 5000 bytes, or the range would run past its end.
  const Bytes cutJar(jar.begin(), jar.begin() + 5000);

  const Bytes step(32768, 's');
  ZipEntry damaged = test::TextEntry("damaged.bin", test::ToString(step), 8);
  // All 32768 bytes of content come out before the invalid block is reached, so a reader content
  // with the full size would miss the error.
  damaged.compressed = StoredBlockThenInvalid(step);

  ZipEntry dots = test::TextEntry("..", "lost");
  // The explicit length 4 keeps the NUL and the b, where a plain literal would end at "a/".
  ZipEntry cutAtNul = test::TextEntry(std::string("a/\0b", 4), "lost");
  ZipEntry folderAttribute = test::TextEntry("f", "lost");
  // The name f has no closing slash, so only this attribute marks the entry as a folder.
  folderAttribute.externalAttr = faDirectory;
  const Bytes noFile = ZipBuilder().Add(dots).Add(cutAtNul).Add(folderAttribute).Build();

  const std::string scanned =
      "velmaret-cli: c.jar: no central directory; entries found by scanning local headers\n";
  struct Case {
    std::string what;
    Bytes archive;
    std::string name;  // the archive's file name
    std::string command;
    std::string out;
    std::string err;
    std::vector<std::string> files;  // in out afterwards
  } cases[] = {
      {"a JAR cut at 5000 bytes, tested",
       cutJar,
       "c.jar",
       "test",
       "OK META-INF/MANIFEST.MF\nOK CarMobileSystemMidlet.class\n3 tested, 1 failed\n",
       "velmaret-cli: 25151 File fails CRC check: StolenAlarmMidlet.class\n" + scanned,
       {}},
      {"a JAR cut at 5000 bytes, extracted",
       cutJar,
       "c.jar",
       "extract -d out",
       "2 extracted\n",
       "velmaret-cli: 25151 File fails CRC check: out/StolenAlarmMidlet.class\n" + scanned,
       {"CarMobileSystemMidlet.class", "META-INF/", "META-INF/MANIFEST.MF"}},
      {"a deflate stream ending in an error",
       ZipBuilder().Add(damaged).Build(),
       "a.zip",
       "test",
       "1 tested, 1 failed\n",
       "velmaret-cli: 25151 File fails CRC check: damaged.bin\n",
       {}},
      {"names that write no file",
       noFile,
       "a.zip",
       "extract -d out",
       "0 extracted\n",
       "velmaret-cli: 25235 Error opening file: out/ (the name leaves no file name)\n"
       "velmaret-cli: 25235 Error opening file: out/a/ (the name leaves no file name)\n"
       "velmaret-cli: 25235 Error opening file: out/f (a file stored with the folder "
       "attribute)\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WriteFile(dir / c.name, c.archive);
    // The folder is made for the test command too, whose empty listing shows that testing writes
    // nothing there.
    ForceDirectories(dir / "out");
    const test::CommandResult r =
        test::RunCommand("cd " + test::ShellQuote(dir.Path()) + " && " +
                         test::ShellQuote(test::CliPath()) + " " + c.command + " " + c.name);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(test::ListFiles(dir / "out"), c.files);
  }
}

}  // namespace
}  // namespace velmaret
