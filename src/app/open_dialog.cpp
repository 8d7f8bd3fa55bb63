#include "open_dialog.h"

#include <QFileDialog>

namespace velmaret::app {

TQtOpenDialog::~TQtOpenDialog() { delete dialog_; }

QFileDialog& TQtOpenDialog::Dialog(QWidget* parent) {
  if (!dialog_) {
    dialog_ = new QFileDialog(parent);
    dialog_->setObjectName("OpenDialog1");
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile: a typed name is taken whether or not it exists.
    dialog_->setFileMode(QFileDialog::AnyFile);
    dialog_->setNameFilter("(*.jar)");
    dialog_->setSizeGripEnabled(true);
  }
  return *dialog_;
}

bool TQtOpenDialog::Execute(QWidget* parent) {
  QFileDialog& dialog = Dialog(parent);
  dialog.selectFile(QString());
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  fileName_ = files.first();
  return true;
}

}  // namespace velmaret::app
