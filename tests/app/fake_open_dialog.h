#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "open_dialog.h"

// Answers the open command from a script: each Execute takes the next answer, one file or
// several separated by "|"; an empty answer (or none left) cancels.
class TFakeOpenDialog : public velmaret::app::TOpenDialog {
  Q_OBJECT

 public:
  TFakeOpenDialog(QStringList answers, QStringList* log)
      : answers_(std::move(answers)), log_(log) {}
  bool Execute(QWidget*) override {
    ++calls;
    if (onExecute) onExecute();
    const QString answer = answers_.isEmpty() ? QString() : answers_.takeFirst();
    log_->append("dialog " + answer);
    // A real dialog takes the keyboard while it is shown and gives it back when it closes.
    if (QWidget* focus = QApplication::focusWidget()) {
      focus->clearFocus();
      focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (answer.isEmpty()) return false;
    files_ = answer.split('|');
    return true;
  }
  QStringList Files() const override { return files_; }
  int calls = 0;
  std::function<void()> onExecute;

 private:
  QStringList answers_;
  QStringList* log_;
  QStringList files_;
};
