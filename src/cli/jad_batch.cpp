#include "cli/jad_batch.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "archive/unzip/un_zip.h"
#include "cli/standard_streams.h"
#include "descriptor/error_box.h"
#include "descriptor/jad_folder.h"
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
  } catch (...) {
    result.error = ErrorBoxText("unknown failure");
  }
  tMessages = nullptr;
  return result;
}

// Says once that fewer threads than asked for could be started, and with how many the batch
// goes on.
void NoteFewerThreads(size_t started, size_t asked, const std::system_error& e) {
  PrintErrorLine("velmaret-cli: could start only " + std::to_string(started) + " of " +
                 std::to_string(asked) + " threads (" + e.code().message() + "); going on with " +
                 (started > 0 ? std::to_string(started) : "the main thread alone"));
}

// Workers prepare at most this many JARs ahead of the one handed over last, per worker, so
// that a slow JAR does not leave the others' descriptors piling up.
constexpr size_t kAheadPerWorker = 4;

// Handing a result over costs the calling thread little more than its commit; waking a thread
// costs as much again. So the calling thread is woken only for the result it waits for, and
// workers that found the window full only once half of it is free again.
void PrepareInParallel(const TJarList& jars, size_t jobs,
                       const std::function<TJadRequest(size_t)>& requestFor,
                       const std::function<bool(size_t, TJadResult&)>& take) {
  const size_t window = jobs * kAheadPerWorker;
  std::vector<std::optional<TJadResult>> ring(window);  // result i waits in ring[i % window]
  std::mutex mutex;
  std::condition_variable resultReady;  // the calling thread waits for the next result
  std::condition_variable roomFree;     // workers wait for the window to move on
  size_t next = 0;                      // the next JAR a worker takes
  size_t handed = 0;  // results handed over so far: the next one handed is result `handed`
  bool stop = false;
  bool callerWaits = false;   // the calling thread waits for result `handed`
  size_t workersWaiting = 0;  // workers waiting for room
  size_t workersAlive = 0;    // workers that may still take a JAR

  auto work = [&] {
    // A worker that cannot make its component takes no JAR; the others, or the calling thread,
    // prepare them.
    const TJadFolderScope folders;
    std::optional<TUnJar> unJar;
    try {
      unJar.emplace(nullptr);
    } catch (...) {
    }
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mutex);
        while (unJar && !stop && next < jars.size() && next >= handed + window) {
          ++workersWaiting;
          roomFree.wait(lock);
          --workersWaiting;
        }
        if (!unJar || stop || next >= jars.size()) {
          --workersAlive;
          const bool awaited = callerWaits;
          lock.unlock();
          if (awaited) resultReady.notify_one();
          return;
        }
        i = next++;
      }
      TJadResult result = PrepareOne(*unJar, jars.Path(i), requestFor(i));
      bool awaited;
      {
        std::lock_guard lock(mutex);
        ring[i % window] = std::move(result);
        awaited = callerWaits && i == handed;
      }
      if (awaited) resultReady.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (size_t w = 0; w < jobs; ++w) {
    try {
      {
        std::lock_guard lock(mutex);
        ++workersAlive;
      }
      workers.emplace_back(work);
    } catch (const std::system_error& e) {
      {
        std::lock_guard lock(mutex);
        --workersAlive;
      }
      NoteFewerThreads(workers.size(), jobs, e);
      break;
    }
  }
  // The calling thread prepares a JAR itself when no worker is left to take it.
  std::optional<TUnJar> ownUnJar;

  for (size_t i = 0; i < jars.size(); ++i) {
    TJadResult result;
    bool wakeWorkers;
    {
      std::unique_lock lock(mutex);
      while (!ring[i % window].has_value()) {
        if (workersAlive == 0 && next <= i) {
          next = i + 1;
          lock.unlock();
          if (!ownUnJar) ownUnJar.emplace(nullptr);
          TJadResult own = PrepareOne(*ownUnJar, jars.Path(i), requestFor(i));
          lock.lock();
          ring[i % window] = std::move(own);
          break;
        }
        callerWaits = true;
        resultReady.wait(lock);
        callerWaits = false;
      }
      result = std::move(*ring[i % window]);
      ring[i % window].reset();
      handed = i + 1;
      wakeWorkers = workersWaiting > 0 && handed + window - next >= window / 2;
    }
    if (wakeWorkers) roomFree.notify_all();
    if (!take(i, result)) {
      std::lock_guard lock(mutex);
      stop = true;
      break;
    }
  }
  roomFree.notify_all();
  for (std::thread& t : workers) t.join();
  // What the workers prepared beyond the stop goes with the ring, and its files with it.
}

}  // namespace

std::string FailureText(const std::exception& e, const std::string& jar) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return ErrorBoxText("out of memory");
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
  const TJadFolderScope folders;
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
