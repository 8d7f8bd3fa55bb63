// Caps how much one fuzzing process may write to a single file.
//
// A JAR of a few hundred KiB can inflate to hundreds of MiB (deflate reaches about 1000:1), and
// the descriptor doubles a manifest of empty lines. Eight targets side by side then fill the
// temporary file system, and whichever process writes next fails for a reason that has nothing
// to do with its input. With the cap a write past it fails with EFBIG instead (SIGXFSZ is
// ignored), which the code under test must handle like any failed write, and every input stays
// as cheap as its size suggests.
#pragma once

#include <sys/resource.h>

#include <csignal>

inline void LimitFileWrites() {
  static const bool done = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64ul << 20, 64ul << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    return true;
  }();
  (void)done;
}
