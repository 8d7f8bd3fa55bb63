#include "platform/temp_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace velmaret {

namespace {

// Each slot is free, being filled, or holds a name. The handler reads only slots that hold one,
// with no lock and no allocation.
enum : int { kFree = 0, kFilling = 1, kHeld = 2 };
constexpr int kSlots = 256;

struct TSlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

TSlot gSlots[kSlots];

void OnSignal(int signal) {
  for (TSlot& slot : gSlots)
    if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlink(slot.path);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void InstallTempCleanup() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // The handler runs once: a second signal meanwhile waits, then ends the process.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored by whoever started the process stays ignored.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int RegisterTempName(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire))
      continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].state.store(kHeld, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnregisterTempName(int slot) {
  if (slot >= 0 && slot < kSlots) gSlots[slot].state.store(kFree, std::memory_order_release);
}

}  // namespace velmaret
