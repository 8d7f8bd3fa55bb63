#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the modal windows and popup menus that a command opens while the test waits inside
// it: records each one and closes it (a message box by its OK button).
class TModalAnswerer : public QObject {
  Q_OBJECT

 public:
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    int buttons;  // number of buttons
  };

  // log collects one line per window answered, shared with other fakes to check the order.
  explicit TModalAnswerer(QStringList* log);
  QList<Box> boxes;
  // Called for a modal window that is not a message box (the about window, the file dialog);
  // it must close it. Unset: the window is closed.
  std::function<void(QWidget*)> onOtherModal;
  // The text of the context-menu command to choose when a popup menu opens.
  QString popupChoice;

 private:
  void Poll();
  QTimer timer_;
  QStringList* log_;
};
