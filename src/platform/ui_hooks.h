#pragma once

#include <functional>
#include <string>

namespace velmaret {

// What the archive reader and the descriptor writer need of the desktop framework. The program,
// the CLI and the tests each fill these in; unset hooks do nothing.
struct UiHooks {
  std::function<void()> processMessages;                // let pending window messages run
  std::function<void(const std::string&)> showMessage;  // a modal message box with OK
};

UiHooks& GetUiHooks();
void ProcessMessages();
void ShowMessage(const std::string& text);

}  // namespace velmaret
