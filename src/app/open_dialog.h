#pragma once

#include <QFileDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
class QWidget;

namespace velmaret::app {

// The main window's file-open dialog, behind an interface so tests can answer it.
class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Shows the dialog modally; true when the user confirmed one file or several.
  virtual bool Execute(QWidget* parent) = 0;
  // The full paths of the files last confirmed, in the order the dialog gives them.
  virtual QStringList Files() const = 0;
};

// Qt's own widget dialog: one filter "(*.jar)" for *.jar, several files chosen with Ctrl and
// Shift, a typed name that need not exist, resizable. Each call makes a fresh dialog (so nothing
// of it, such as a file-name completion list, outlives the call) opened in the folder of the
// previous choice.
class TQtOpenDialog : public TOpenDialog {
  Q_OBJECT

 public:
  using TOpenDialog::TOpenDialog;
  bool Execute(QWidget* parent) override;
  QStringList Files() const override { return files_; }
  // The dialog as Execute shows it.
  static std::unique_ptr<QFileDialog> MakeDialog(QWidget* parent);

 private:
  QStringList files_;
  QString folder_;
};

}  // namespace velmaret::app
