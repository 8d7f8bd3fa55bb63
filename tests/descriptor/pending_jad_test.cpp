// Putting a descriptor in place: the temporary file beside the JAR, the rename, and what a failed,
// concurrent or refused create leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "descriptor/create_jad.h"
#include "platform/exception.h"
#include "support/test_support.h"

namespace velmaret {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::ZipBuilder;

const std::string kManifest = "Manifest-Version: 1.0\r\nMIDlet-Name: Game\r\n";

std::string Descriptor(const std::string& jar, const std::string& lines = kManifest) {
  return "MIDlet-Jar-Size: " + std::to_string(test::ReadFile(jar).size()) +
         "\r\nMIDlet-Jar-URL: " + jar.substr(jar.rfind('/') + 1) + "\r\n" + lines;
}

std::string Read(const std::string& path) { return test::ToString(test::ReadFile(path)); }

uint32_t Permissions(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_ino;
}

// The EInOutError code that PrepareJad and Commit raise, 0 when they succeed, -1 for any other
// error.
int CreateCode(TUnJar& unJar, const std::string& jar, const TJadRequest& request = {}) {
  try {
    PrepareJad(unJar, jar, request).Commit();
    return 0;
  } catch (const EInOutError& e) {
    return e.ErrorCode;
  } catch (const Exception&) {
    return -1;
  }
}

class PendingJadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    jar_ = dir_ / "game.jar";
    jad_ = dir_ / "game.jad";
    test::WriteFile(jar_, ZipBuilder().Add("META-INF/MANIFEST.MF", kManifest, 8).Build());
  }

  // The create's error code, run as an ordinary user (the superuser may write anywhere).
  int CreateAsOrdinaryUser() {
    return test::RunAsOrdinaryUser([&] {
      TUnJar unJar(nullptr);
      return CreateCode(unJar, jar_);
    });
  }

  TempDir dir_;
  std::string jar_;
  std::string jad_;
  TUnJar unJar1{nullptr};
};

TEST_F(PendingJadTest, TheDescriptorTakesItsPlaceOnlyAtCommit) {
  test::WriteFile(jad_, std::string("MIDlet-Name: Old\r\n"));
  {
    TPendingJad pending = PrepareJad(unJar1, jar_);
    EXPECT_EQ(pending.DescriptorPath(), jad_);
    EXPECT_EQ(Read(jad_), "MIDlet-Name: Old\r\n");
    // Meanwhile the descriptor is a file without a name: nothing is seen beside the JAR.
    EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
    // Moved into a list, as a caller that commits in order keeps them.
    std::vector<TPendingJad> list;
    list.push_back(std::move(pending));
    list.back().Commit();
    list.back().Commit();  // nothing more happens
  }
  EXPECT_EQ(Read(jad_), Descriptor(jar_));
  EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
}

TEST_F(PendingJadTest, ADescriptorNeverCommittedLeavesNothing) {
  for (bool oldDescriptor : {false, true}) {
    if (oldDescriptor) test::WriteFile(jad_, std::string("MIDlet-Name: Old\r\n"));
    std::vector<std::string> before = test::ListFiles(dir_.Path());
    { TPendingJad pending = PrepareJad(unJar1, jar_); }
    EXPECT_EQ(test::ListFiles(dir_.Path()), before);
    if (oldDescriptor) {
      EXPECT_EQ(Read(jad_), "MIDlet-Name: Old\r\n");
    }
  }
}

TEST_F(PendingJadTest, KeepsTheOldDescriptorsPermissionsAndGivesANewOneTheUmasks) {
  mode_t old = umask(027);
  CreateCode(unJar1, jar_);
  EXPECT_EQ(Permissions(jad_), 0640u);
  chmod(jad_.c_str(), 0606);
  EXPECT_EQ(CreateCode(unJar1, jar_), 0);
  umask(old);
  EXPECT_EQ(Permissions(jad_), 0606u);
  EXPECT_EQ(Read(jad_), Descriptor(jar_));
}

TEST_F(PendingJadTest, ReplacesASymbolicLinkAndLeavesWhatItPointsTo) {
  TempDir elsewhere;
  const std::string target = elsewhere / "precious.txt";
  test::WriteFile(target, std::string("precious"));
  for (const std::string& to : {target, jar_, elsewhere / "missing"}) {
    unlink(jad_.c_str());
    ASSERT_EQ(symlink(to.c_str(), jad_.c_str()), 0);
    EXPECT_EQ(CreateCode(unJar1, jar_), 0) << to;
    struct stat st {};
    lstat(jad_.c_str(), &st);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << to;
    EXPECT_EQ(Read(jad_), Descriptor(jar_)) << to;
  }
  EXPECT_EQ(Read(target), "precious");
  EXPECT_EQ(test::ListFiles(elsewhere.Path()), std::vector<std::string>{"precious.txt"});
  EXPECT_EQ(Read(jar_).substr(0, 2), "PK");
}

TEST_F(PendingJadTest, AFailedCommitKeepsTheOldDescriptorAndRemovesTheNewOne) {
  TPendingJad pending = PrepareJad(unJar1, jar_);
  // Something else took the descriptor's place meanwhile.
  ASSERT_EQ(mkdir(jad_.c_str(), 0755), 0);
  test::WriteFile(jad_ + "/inside", std::string("x"));
  try {
    pending.Commit();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, EISDIR);
    EXPECT_EQ(e.Message(), "I/O error " + std::to_string(EISDIR));
  }
  EXPECT_EQ(test::ListFiles(dir_.Path()),
            (std::vector<std::string>{"game.jad/", "game.jad/inside", "game.jar"}));
}

TEST_F(PendingJadTest, AWriteThatFailsPartWayKeepsTheOldDescriptor) {
  // A manifest far above the file size limit that the child process sets.
  std::string big(200000, 'v');
  test::WriteFile(jar_, ZipBuilder().Add("META-INF/MANIFEST.MF", "A: " + big + "\r\n", 8).Build());
  test::WriteFile(jad_, std::string("MIDlet-Name: Old\r\n"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    TUnJar unJar(nullptr);
    _exit(CreateCode(unJar, jar_) & 0xFF);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // The file size limit makes the descriptor's write fail with EFBIG ("I/O error 27").
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EFBIG) << status;
  EXPECT_EQ(Read(jad_), "MIDlet-Name: Old\r\n");
  EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
}

TEST_F(PendingJadTest, CreatesSideBySideLeaveOneWholeDescriptor) {
  // Two JARs with the same descriptor (game.jar and game.JAR), written over and over at once
  // while a third thread reads the descriptor: it is always one whole descriptor or the other.
  const std::string other = dir_ / "game.JAR";
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += "X-Line-" + std::to_string(i) + ": value\r\n";
  test::WriteFile(other, ZipBuilder().Add("META-INF/MANIFEST.MF", lines, 8).Build());
  const std::string first = Descriptor(jar_), second = Descriptor(other, lines);
  std::atomic<int> running{2};
  std::atomic<int> failures{0}, mixed{0};
  // Fresh descriptors: an update would carry the other JAR's lines.
  TJadRequest fresh;
  fresh.edits.fresh = true;
  auto writer = [&](const std::string& jar) {
    TUnJar unJar(nullptr);
    for (int i = 0; i < 40; ++i)
      if (CreateCode(unJar, jar, fresh) != 0) ++failures;
    --running;
  };
  std::thread a(writer, jar_), b(writer, other);
  while (running > 0) {
    if (!test::PathExists(jad_)) continue;
    std::string seen = Read(jad_);
    if (seen != first && seen != second) ++mixed;
  }
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mixed, 0);
  std::string last = Read(jad_);
  EXPECT_TRUE(last == first || last == second);
  EXPECT_EQ(test::ListFiles(dir_.Path()),
            (std::vector<std::string>{"game.JAR", "game.jad", "game.jar"}));
}

TEST_F(PendingJadTest, AReadOnlyFolderWritesAnExistingWritableDescriptorInPlace) {
  // The superuser may write anywhere: the calls run as an ordinary user.
  test::WriteFile(jad_, std::string("MIDlet-Name: Old\r\n"));
  chmod(jad_.c_str(), 0666);
  chmod(jar_.c_str(), 0644);
  const ino_t inode = Inode(jad_);
  chmod(dir_.Path().c_str(), 0555);
  EXPECT_EQ(CreateAsOrdinaryUser(), 0);
  EXPECT_EQ(Read(jad_), Descriptor(jar_));
  EXPECT_EQ(Inode(jad_), inode);
  // Without a descriptor to write in place, or with one that may not be written, nothing can
  // be done.
  chmod(jad_.c_str(), 0444);
  EXPECT_EQ(CreateAsOrdinaryUser(), 5);
  EXPECT_EQ(Read(jad_), Descriptor(jar_));
  chmod(dir_.Path().c_str(), 0755);
  unlink(jad_.c_str());
  chmod(dir_.Path().c_str(), 0555);
  EXPECT_EQ(CreateAsOrdinaryUser(), 5);
  chmod(dir_.Path().c_str(), 0755);
  EXPECT_EQ(test::ListFiles(dir_.Path()), std::vector<std::string>{"game.jar"});
}

TEST_F(PendingJadTest, AStickyFolderWritesAnotherUsersWritableDescriptorInPlace) {
  // The superuser owns the folder and the .jad; an ordinary user may make files there but may
  // not replace the superuser's.
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user to own the descriptor";
  test::WriteFile(jad_, "MIDlet-Name: " + std::string(10000, 'o') + "\r\n");
  chmod(jad_.c_str(), 0666);
  chmod(jar_.c_str(), 0644);
  chmod(dir_.Path().c_str(), 01777);
  const ino_t inode = Inode(jad_);
  EXPECT_EQ(CreateAsOrdinaryUser(), 0);
  EXPECT_EQ(Read(jad_), Descriptor(jar_));
  EXPECT_EQ(Inode(jad_), inode);
  EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
  // One that may not be written stays as it is.
  chmod(jad_.c_str(), 0644);
  test::WriteFile(jad_, std::string("old\r\n"));
  EXPECT_EQ(CreateAsOrdinaryUser(), 5);
  EXPECT_EQ(Read(jad_), "old\r\n");
  EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
  chmod(dir_.Path().c_str(), 0755);
}

TEST_F(PendingJadTest, AFullDiskInPlacePutsTheOldDescriptorBack) {
  // A small file system that the descriptor fills, in a folder that takes no new file: the
  // in-place copy runs out of room after its first page.
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to mount a small file system";
  const std::string small = dir_ / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (RunCommand("mount -t tmpfs -o size=64k tmpfs " + ShellQuote(small)).exitCode != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  chmod(dir_.Path().c_str(), 0755);
  const std::string jar = small + "/game.jar", jad = small + "/game.jad";
  test::WriteFile(jar,
                  ZipBuilder()
                      .Add("META-INF/MANIFEST.MF",
                           "MIDlet-Name: Game\r\nX-Long: " + std::string(20000, 'v') + "\r\n", 8)
                      .Build());
  const std::string old = "MIDlet-Name: Old\r\nKey: " + std::string(3000, 'k') + "\r\n";
  test::WriteFile(jad, old);
  // The rest of the room goes to a filler.
  RunCommand("dd if=/dev/zero of=" + ShellQuote(small + "/filler") + " bs=4k 2>/dev/null");
  chmod(jad.c_str(), 0666);
  chmod(jar.c_str(), 0644);
  chmod(small.c_str(), 0555);
  const int code = test::RunAsOrdinaryUser([&] {
    TUnJar unJar(nullptr);
    return CreateCode(unJar, jar);
  });
  const std::string after = Read(jad);
  chmod(small.c_str(), 0755);
  RunCommand("umount " + ShellQuote(small));
  EXPECT_EQ(code, 101);  // Disk full
  EXPECT_EQ(after, old);
}

TEST_F(PendingJadTest, AnImmutableDescriptorIsAccessDenied) {
  test::WriteFile(jad_, std::string("old\r\n"));
  int fd = open(jad_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    close(fd);
    GTEST_SKIP() << "this file system or user cannot make a file immutable (chattr +i)";
  }
  // Even the superuser may not change an immutable file.
  int code = CreateCode(unJar1, jar_);
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(Read(jad_), "old\r\n");
  EXPECT_EQ(test::ListFiles(dir_.Path()), (std::vector<std::string>{"game.jad", "game.jar"}));
}

TEST(DescriptorFolderTest, AFolderSwappedForALinkBeforeTheCommitKeepsTheDescriptorInItsFolder) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "suite").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0755), 0);
  const std::string jar = dir / "suite/game.jar";
  test::WriteFile(jar, ZipBuilder().Add("META-INF/MANIFEST.MF", kManifest).Build());
  TUnJar unJar(nullptr);
  TPendingJad pending = PrepareJad(unJar, jar);
  // The JAR's folder goes aside, and a link to another takes its name.
  ASSERT_EQ(rename((dir / "suite").c_str(), (dir / "aside").c_str()), 0);
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "suite").c_str()), 0);
  pending.Commit();
  EXPECT_EQ(test::ListFiles(dir / "elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(test::ListFiles(dir / "aside"), (std::vector<std::string>{"game.jad", "game.jar"}));
  EXPECT_EQ(Read(dir / "aside/game.jad"), Descriptor(dir / "aside/game.jar"));
}

}  // namespace
}  // namespace velmaret
