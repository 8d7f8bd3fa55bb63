#include "private_settings.h"

#include <QDir>
#include <QSettings>

namespace velmaret::app {

TPrivateSettings::TPrivateSettings() : folder_(QDir::tempPath() + "/velmaret-settings-XXXXXX") {
  // Without a temporary folder the settings go nowhere: no file can be made below a device.
  const QString path = folder_.isValid() ? folder_.path() : QStringLiteral("/dev/null");
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, path);
}

}  // namespace velmaret::app
