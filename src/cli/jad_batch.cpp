#include "cli/jad_batch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "archive/unzip/un_zip.h"
#include "cli/standard_streams.h"
#include "descriptor/error_box.h"
#include "platform/exception.h"
#include "platform/paths.h"

namespace velmaret::cli {

namespace {

// The messages of the JAR that this thread prepares, or null.
thread_local std::vector<std::string>* tMessages = nullptr;

TJadResult PrepareOne(TUnJar& unJar, const std::string& jar, const TJadRequest& request) {
  TJadResult result;
  tMessages = &result.messages;
  try {
    result.pending.emplace(PrepareJad(unJar, jar, request));
  } catch (const std::exception& e) {
    result.error = FailureText(e, jar);
  }
  tMessages = nullptr;
  return result;
}

// Workers prepare at most this many JARs ahead of the one handed over last, per worker, so
// that a slow JAR does not leave the others' descriptors piling up.
constexpr size_t kAheadPerWorker = 4;

// Waking a thread costs more than handing a result over. So the calling thread, when it has to
// wait, is woken once half the window of results in order is ready, and takes every result
// ready in order at once; workers that found the window full are woken once half of it is free
// again.
void PrepareInParallel(const TJarList& jars, size_t jobs,
                       const std::function<TJadRequest(size_t)>& requestFor,
                       const std::function<bool(size_t, TJadResult&)>& take) {
  const size_t count = jars.size();
  const size_t window = jobs * kAheadPerWorker;
  std::vector<std::optional<TJadResult>> ring(window);  // result i waits in ring[i % window]
  std::mutex mutex;
  std::condition_variable resultReady;  // the calling thread waits for results in order
  std::condition_variable roomFree;     // workers wait for the window to move on
  size_t next = 0;                      // the next JAR a worker takes
  size_t handed = 0;  // results handed over so far: the next one handed is result `handed`
  size_t ready = 0;   // results 0 to ready - 1 are all prepared
  bool stop = false;
  bool callerWaits = false;  // the calling thread waits until `ready` reaches `wanted`
  size_t wanted = 0;
  size_t workersWaiting = 0;  // workers waiting for room

  auto work = [&] {
    TUnJar unJar(nullptr);
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mutex);
        while (!stop && next < count && next >= handed + window) {
          ++workersWaiting;
          roomFree.wait(lock);
          --workersWaiting;
        }
        if (stop || next >= count) return;
        i = next++;
      }
      TJadResult result = PrepareOne(unJar, jars.Path(i), requestFor(i));
      bool awaited;
      {
        std::lock_guard lock(mutex);
        ring[i % window] = std::move(result);
        while (ready < count && ready < handed + window && ring[ready % window].has_value())
          ++ready;
        awaited = callerWaits && ready >= wanted;
      }
      if (awaited) resultReady.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (size_t w = 0; w < jobs; ++w) workers.emplace_back(work);

  std::vector<TJadResult> taken;
  for (size_t i = 0; i < count && !stop;) {
    bool wakeWorkers;
    {
      std::unique_lock lock(mutex);
      if (ready <= i) {
        callerWaits = true;
        wanted = std::min(count, i + std::max<size_t>(window / 2, 1));
        resultReady.wait(lock, [&] { return ready >= wanted; });
        callerWaits = false;
      }
      for (size_t j = i; j < ready; ++j) {
        taken.push_back(std::move(*ring[j % window]));
        ring[j % window].reset();
      }
      handed = ready;
      wakeWorkers = workersWaiting > 0 && handed + window - next >= window / 2;
    }
    if (wakeWorkers) roomFree.notify_all();
    for (TJadResult& result : taken) {
      if (!take(i++, result)) {
        std::lock_guard lock(mutex);
        stop = true;
        break;
      }
    }
    taken.clear();
  }
  roomFree.notify_all();
  for (std::thread& t : workers) t.join();
  // What the workers prepared beyond the stop goes with the ring, and its files with it.
}

}  // namespace

std::string FailureText(const std::exception& e, const std::string& jar) {
  const auto* io = dynamic_cast<const EInOutError*>(&e);
  if (!io || io->Cause.empty()) return ErrorBoxText(e.what());
  const std::string file =
      io->CauseFile.empty() || io->CauseFile == jar ? "" : ExtractFileName(io->CauseFile) + ": ";
  return ErrorBoxText(io->Message()) + " (" + file + io->Cause + ")";
}

void PrepareJads(const TJarList& jars, size_t jobs,
                 const std::function<TJadRequest(size_t)>& requestFor,
                 const std::function<bool(size_t, TJadResult&)>& take) {
  if (jobs > jars.size()) jobs = jars.size();
  if (jobs > 1) return PrepareInParallel(jars, jobs, requestFor, take);
  TUnJar unJar1(nullptr);
  for (size_t i = 0; i < jars.size(); ++i) {
    TJadResult result = PrepareOne(unJar1, jars.Path(i), requestFor(i));
    if (!take(i, result)) return;
  }
}

void ShowJadMessage(const std::string& text) {
  if (tMessages)
    tMessages->push_back(text);
  else
    PrintErrorLine("velmaret-cli: " + text);
}

}  // namespace velmaret::cli
