#pragma once

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
class QWidget;

namespace velmaret::app {

// The main window's file-open dialog, behind an interface so tests can answer it.
class TOpenDialog : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Shows the dialog modally; true when the user confirmed a file.
  virtual bool Execute(QWidget* parent) = 0;
  // The full path of the file last confirmed.
  virtual QString FileName() const = 0;
};

// Qt's own widget dialog: one filter "(*.jar)" for *.jar, one file, a typed name that need not
// exist, resizable. The dialog is kept, so it remembers its folder between calls.
class TQtOpenDialog : public TOpenDialog {
  Q_OBJECT

 public:
  using TOpenDialog::TOpenDialog;
  ~TQtOpenDialog() override;
  bool Execute(QWidget* parent) override;
  QString FileName() const override { return fileName_; }
  // The dialog as Execute shows it (made on first use).
  QFileDialog& Dialog(QWidget* parent);

 private:
  QPointer<QFileDialog> dialog_;  // a child of the window it was first shown over
  QString fileName_;
};

}  // namespace velmaret::app
