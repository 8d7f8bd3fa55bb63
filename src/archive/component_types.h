/*
 * Holds the options, event signatures and timing types shared by the archive component and its
 * callers. Events are std::function values, so an unassigned one has to be tested before it is
 * called. The clock is started, paused and resumed in nested pairs, then stopped; TClockPause ties
 * one such pair to a scope, so an exception from a handler still resumes the clock.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/arc_types.h"

namespace velmaret {

// A forward declaration is enough for the pointers in the event types, and the component's own
// header includes this one.
class TZipCommon;

enum class TOverwriteMode : uint8_t { omOverwrite, omSkip };
enum class TDateAttribute : uint8_t { daFileDate, daSysDate, daMaxFileDate };
enum class TCpuType : uint8_t { cptAuto, cpt80386, cpt80486, cptPentium };

using TStrings = std::vector<std::string>;

// Events; Sender is always the component. Parameters passed by reference are the var ones.
using TNotifyEvent = std::function<void(TZipCommon* Sender)>;
using TOnElapsedTime = std::function<void(TZipCommon* Sender, float ElapsedTime)>;
using TOnError =
    std::function<void(TZipCommon* Sender, const std::string& FileName,
                       const std::string& ExtendedMsg, const std::string& VolumeID, int32_t ECode)>;
using TOnProgress = std::function<void(TZipCommon* Sender, uint8_t ByFile, uint8_t ByArchive)>;
using TOnBegin = std::function<void(TZipCommon* Sender, const std::string& FileName, int32_t Count,
                                    bool& Extract)>;
using TOnEnd = std::function<void(TZipCommon* Sender, const std::string& FileName, bool CRC_PASS)>;
using TOnFileExists = std::function<void(TZipCommon* Sender, const std::string& FileName,
                                         std::string& NewFileName, TOverwriteMode& OverwriteMode)>;
using TOnRenameFile =
    std::function<void(TZipCommon* Sender, const std::string& FileName, std::string& NewFileName)>;
using TOnExcludeFile = std::function<void(TZipCommon* Sender, const std::string& FileName)>;
using TOnCorruptZipHeader =
    std::function<void(TZipCommon* Sender, THeaderTypeState HeadFlag, bool& Cancel)>;
using TOnGetPassword = std::function<void(TZipCommon* Sender, const std::string& FileName,
                                          std::string& Password, bool& TryAgain)>;
using TOnNextVolume = std::function<void(TZipCommon* Sender, std::string& VolumeName,
                                         int32_t VolumeID, bool FExists, bool& Cancel)>;
using TOnDiskEvent = std::function<void(TZipCommon* Sender, bool& Cancel)>;
using TOnGetZipNextDisk =
    std::function<void(TZipCommon* Sender, const std::string& VolumeName, bool& Cancel)>;

// Percent of part in whole: 0 when whole <= 0, else rounded half to even and kept in 0..100.
uint8_t Percent(int64_t part, int64_t whole);

// The run's elapsed-time clock on the millisecond tick counter; differences modulo 2^32.
class TElapsedClock {
 public:
  // Also drops open pauses: the Resume belonging to a Pause made before Start then finds depth 0
  // and does nothing.
  void Start();
  // Does nothing unless running, so a second call keeps the first result.
  void Stop();
  void Pause();
  // Moves the start forward by the paused time. Start at tick 1000, pause at 1400, resume at 1900
  // and stop at 3500: the start becomes 1500 and the result 2.0 seconds.
  void Resume();
  // Seconds of the last finished run; 0 while running, since Start clears it and Stop sets it.
  float Elapsed() const { return elapsed_; }
  bool Running() const { return running_; }

 private:
  // Unsigned so that a wrap of the counter does no harm: from 4294967196 to 100 is 200 ms.
  uint32_t startTick_ = 0;
  uint32_t stopTick_ = 0;
  // Start of the outermost pause, which Stop takes as the end time if that pause is still open.
  uint32_t pauseTick_ = 0;
  int pauseDepth_ = 0;
  bool running_ = false;
  float elapsed_ = 0;
};

// Pauses a clock for a scope (while the caller's event handlers run).
class TClockPause {
 public:
  explicit TClockPause(TElapsedClock& clock) : clock_(clock) { clock_.Pause(); }
  ~TClockPause() { clock_.Resume(); }
  // A copy would call Resume a second time for a single Pause and could end an outer pause early.
  TClockPause(const TClockPause&) = delete;
  TClockPause& operator=(const TClockPause&) = delete;

 private:
  // Not owned: the clock has to outlive this object, whose destructor uses it.
  TElapsedClock& clock_;
};

}  // namespace velmaret
