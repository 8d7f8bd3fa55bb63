/*
 * Passes both calls on to one process-wide set of hooks, made empty at first use.
 */
#include "platform/ui_hooks.h"

namespace velmaret {

UiHooks& GetUiHooks() {
  static UiHooks hooks;
  return hooks;
}

void ProcessMessages() {
  if (auto& hook = GetUiHooks().processMessages) hook();
}

void ShowMessage(const std::string& text) {
  if (auto& hook = GetUiHooks().showMessage) hook(text);
}

}  // namespace velmaret
