#include "archive/component_types.h"

#include "platform/tick_counter.h"

namespace velmaret {

uint8_t Percent(int64_t part, int64_t whole) {
  if (whole <= 0 || part <= 0) return 0;
  // Sizes below 2^56 (all real ones) take 64-bit arithmetic; larger ones 128-bit.
  if (part < (int64_t{1} << 56) && whole < (int64_t{1} << 56)) {
    const int64_t scaled = part * 100;
    int64_t quotient = scaled / whole;
    const int64_t twiceRest = (scaled % whole) * 2;
    if (twiceRest > whole || (twiceRest == whole && (quotient & 1))) ++quotient;
    return quotient > 100 ? 100 : static_cast<uint8_t>(quotient);
  }
  __int128 scaled = static_cast<__int128>(part) * 100;
  __int128 quotient = scaled / whole;
  __int128 twiceRest = (scaled % whole) * 2;
  if (twiceRest > whole || (twiceRest == whole && (quotient & 1))) ++quotient;
  return quotient > 100 ? 100 : static_cast<uint8_t>(quotient);
}

void TElapsedClock::Start() {
  elapsed_ = 0;
  startTick_ = GetTickCount();
  pauseDepth_ = 0;
  running_ = true;
}

void TElapsedClock::Stop() {
  if (!running_) return;
  // Time spent in a pause that is still open is not counted.
  stopTick_ = pauseDepth_ > 0 ? pauseTick_ : GetTickCount();
  elapsed_ = static_cast<float>(static_cast<uint32_t>(stopTick_ - startTick_)) / 1000.0f;
  running_ = false;
}

// Pauses nest (an error report inside a paused step): only the outermost pair moves the clock.
void TElapsedClock::Pause() {
  if (running_ && pauseDepth_++ == 0) pauseTick_ = GetTickCount();
}

void TElapsedClock::Resume() {
  if (!running_ || pauseDepth_ == 0) return;
  if (--pauseDepth_ == 0) startTick_ += static_cast<uint32_t>(GetTickCount() - pauseTick_);
}

}  // namespace velmaret
