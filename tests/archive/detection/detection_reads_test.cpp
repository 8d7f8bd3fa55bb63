#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/detection/detection_support.h"

namespace velmaret {
namespace {

using namespace test;
using enum TArcType;
using enum THeaderType;

constexpr int64_t kEightGiB = int64_t{8} << 30;
constexpr int64_t kBlock = 32768;
// The scan from 17000 covers 11 blocks; every other read at the start lies inside it.
constexpr int64_t kStartRegion = 17000 + 11 * kBlock;
// The start block, the end search at most twice (its window, three 46-byte reads, the 30-byte
// local header, four forward-scan windows), the 11-block scan, the uuencode and tar tests.
constexpr int64_t kReadBudget =
    (kBlock - 1) + 2 * (5 * kBlock + 3 * 46 + 30) + 11 * kBlock + 5000 + 1024;

// An 8 GiB sparse file: `head` at the start and `tail` at its end.
bool MakeSparse(const std::string& path, const Bytes& head, const Bytes& tail) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, kEightGiB) == 0 &&
            ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), kEightGiB) == static_cast<ssize_t>(tail.size());
  ::close(fd);
  return ok;
}

struct SparseCase {
  const char* label;
  Bytes head;
  Bytes tail;
  TArcType type;
};

TEST(DetectionReads, LargeSparseFilesAreReadOnlyAtTheStartAndTheEnd) {
  const Bytes zip = ZipBuilder().Add("a.txt", "alpha").Add("b.txt", "beta").Build();
  const SparseCase cases[] = {
      {"zeros only", {}, {}, atNA},
      {"archive at the end", {}, zip, atZip},
      {"executable stub", ToBytes("MZ"), {}, atNA},
  };
  for (const SparseCase& c : cases) {
    TempDir dir;
    std::string path = dir / "big.bin";
    if (!MakeSparse(path, c.head, c.tail)) GTEST_SKIP() << "no sparse 8 GiB file possible here";
    TFileStream32 file(path, fmOpenRead | fmShareDenyNone);
    ASSERT_GE(file.Handle(), 0);
    CountingStream stream(file);
    TUnJar unJar(nullptr);
    EXPECT_EQ(unJar.DetectArcType(&stream), c.type) << c.label;
    const int64_t size = kEightGiB + static_cast<int64_t>(c.tail.size());
    EXPECT_EQ(unJar.ArchiveSize(), size) << c.label;
    EXPECT_LE(stream.requested, kReadBudget) << c.label;
    for (const auto& [pos, count] : stream.log) {
      EXPECT_LE(count, kBlock) << c.label;
      bool atStart = pos >= 0 && pos + count <= kStartRegion;
      bool atEnd = pos >= size - kBlock;
      EXPECT_TRUE(atStart || atEnd) << c.label << ": read of " << count << " at " << pos;
    }
    if (c.type == atZip) {
      // The directory position lies beyond 4 GiB and is kept exactly.
      EXPECT_EQ(unJar.StartOffset(), kEightGiB + EndDirOffset(zip));
      EXPECT_EQ(unJar.FoundHeaders(), (THeaderTypeState{htCentral, htEnding}));
    }
  }
}

}  // namespace
}  // namespace velmaret
