#pragma once

namespace velmaret::app {

// The line the program prints, with exit status 1, when it finds no display to open its window on.
extern const char kNoDisplayText[];

// While it lives (around the application object's creation), Qt's failure to open a window
// system ends the program with kNoDisplayText and exit status 1, instead of Qt's abort; Qt's
// other messages of that time are held and printed when the scope ends.
class TDisplayStartGuard {
 public:
  TDisplayStartGuard();
  ~TDisplayStartGuard();
  TDisplayStartGuard(const TDisplayStartGuard&) = delete;
  TDisplayStartGuard& operator=(const TDisplayStartGuard&) = delete;
};

}  // namespace velmaret::app
