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
  bool Execute(QWidget* parent) override {
    ++calls;
    if (onExecute) onExecute();
    const QString answer = answers_.isEmpty() ? QString() : answers_.takeFirst();
    log_->append("dialog " + answer);
    // A real dialog takes the keyboard from the window while it is shown; when it closes the
    // window is active again and gives the keyboard to its focus part, or to its first part
    // that takes it.
    if (QWidget* window = parent ? parent->window() : nullptr) {
      QApplication::setActiveWindow(nullptr);
      QApplication::setActiveWindow(window);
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
