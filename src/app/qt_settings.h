#pragma once

namespace velmaret::app {

// Turns off Qt's user settings (what its file dialog would remember: folder history, last folder,
// view mode): they are looked for below a device, where no file can be read or made, so the
// program reads and writes nothing under the user's configuration folder, keeps nothing between
// runs and has nothing to remove however it ends. Called before the application object.
void TurnOffQtUserSettings();

}  // namespace velmaret::app
