#pragma once

#include <functional>
#include <string>
#include <utility>

namespace velmaret {

// What the archive reader and the descriptor writer need of the desktop framework. The program,
// the CLI and the tests each fill these in; unset hooks do nothing.
struct UiHooks {
  std::function<void()> processMessages;                // let pending window messages run
  std::function<void(const std::string&)> showMessage;  // a modal message box with OK
};

UiHooks& GetUiHooks();

// Installs a front end's hooks for its lifetime and puts back the ones it found: every front
// end (the window, each CLI command, the tests) fills the process-wide hooks this one way.
class TUiHooksScope {
 public:
  explicit TUiHooksScope(UiHooks hooks) : saved_(std::move(GetUiHooks())) {
    GetUiHooks() = std::move(hooks);
  }
  ~TUiHooksScope() { GetUiHooks() = std::move(saved_); }
  TUiHooksScope(const TUiHooksScope&) = delete;
  TUiHooksScope& operator=(const TUiHooksScope&) = delete;

 private:
  UiHooks saved_;
};
void ProcessMessages();
void ShowMessage(const std::string& text);

}  // namespace velmaret
