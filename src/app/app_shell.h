#pragma once

#include <QFont>
#include <QString>
#include <string>

class QCoreApplication;
class QWidget;

namespace velmaret::app {

// The application title: the name error boxes and the taskbar show.
inline const char kApplicationTitle[] = "Velmaret";

// Registers the built-in images (needed once; the resources live in a static library).
void InitResources();

// Pixels laid out at 96 dpi, scaled to the screen's logical dpi.
int Scaled(const QWidget* widget, int pixels96);

// "MS Sans Serif" 8 pt where it is installed, else the system's sans-serif at 8 pt.
QFont FormFont();

// Loads Qt's own Russian texts (file dialog, message box buttons); false when missing.
bool InstallQtTranslation(QCoreApplication& app);

// Places a top-level window at the centre of its screen (its frame included where known).
void CentreOnScreen(QWidget& window);

// The application's error box: critical icon, the application title, one OK button; the
// message gets the full-stop rule.
void ShowErrorBox(QWidget* parent, const std::string& message);

// A plain modal box with OK, as the archive reader shows its messages during an extraction.
void ShowPlainMessage(QWidget* parent, const std::string& text);

inline QString FromBytes(const std::string& text) { return QString::fromStdString(text); }

}  // namespace velmaret::app
