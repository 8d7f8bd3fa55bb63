/*
 * Helpers shared by the program's windows: registering images and Qt's texts, scaling, a common
 * font, centring and modal message boxes. Scaled and FormFont belong together, as a font size in
 * points follows the screen's dpi just as the scaled pixels do. Both message boxes block in exec
 * until they are closed.
 */
#include "app_shell.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <cmath>

#include "descriptor/error_box.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitVelmaretResources() { Q_INIT_RESOURCE(velmaret); }

namespace velmaret::app {

void InitResources() {
  // A function-local static runs its initialiser once, however often this is called; the comma
  // expression only supplies a value to store.
  static const bool done = (InitVelmaretResources(), true);
  (void)done;
}

// With no widget or no screen the dpi is taken as 96, which leaves the value unchanged. At 120
// dpi, 25 becomes 31.25 and so 31.
int Scaled(const QWidget* widget, int pixels96) {
  const QScreen* screen = widget ? widget->screen() : nullptr;
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return static_cast<int>(std::lround(pixels96 * dpi / 96.0));
}

QFont FormFont() {
  QFont font;
  if (QFontDatabase::hasFamily("MS Sans Serif")) {
    font = QFont("MS Sans Serif");
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(8);
  return font;
}

bool InstallQtTranslation(QCoreApplication& app) {
  // Owned by the application object, so it lives as long as the texts are needed.
  auto* translator = new QTranslator(&app);
  if (!translator->load("qtbase_ru", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->geometry().center());
  // For a top-level window move() places the corner of the frame, not of the client area, hence
  // the frame rectangle.
  window.move(frame.topLeft());
}

void ShowErrorBox(QWidget* parent, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, kApplicationTitle, FromBytes(ErrorBoxText(message)),
                  QMessageBox::Ok, parent);
  box.exec();
}

void ShowPlainMessage(QWidget* parent, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, kApplicationTitle, FromBytes(text), QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace velmaret::app
