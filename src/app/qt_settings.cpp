/*
 * Redirects the user scope of both the native and the INI format, since QSettings keeps a path per
 * format.
 */
#include "qt_settings.h"

#include <QSettings>

namespace velmaret::app {

void TurnOffQtUserSettings() {
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

}  // namespace velmaret::app
