#pragma once

#include <QTemporaryDir>

namespace velmaret::app {

// Keeps Qt's user settings (what its file dialog remembers: folder history, last folder, view
// mode) in a temporary folder of the process's own, removed when this object goes, so that the
// program reads and writes nothing under the user's configuration folder and keeps nothing
// between runs. Made before the application object, for the whole run.
class TPrivateSettings {
 public:
  TPrivateSettings();
  TPrivateSettings(const TPrivateSettings&) = delete;
  TPrivateSettings& operator=(const TPrivateSettings&) = delete;

 private:
  QTemporaryDir folder_;
};

}  // namespace velmaret::app
