#include "open_dialog.h"

#include <QFileInfo>

namespace velmaret::app {

std::unique_ptr<QFileDialog> TQtOpenDialog::MakeDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setObjectName("OpenDialog1");
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile: a typed name is taken whether or not it exists.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter("(*.jar)");
  dialog->setSizeGripEnabled(true);
  return dialog;
}

bool TQtOpenDialog::Execute(QWidget* parent) {
  std::unique_ptr<QFileDialog> dialog = MakeDialog(parent);
  if (!folder_.isEmpty()) dialog->setDirectory(folder_);
  const bool confirmed = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
  if (confirmed) fileName_ = dialog->selectedFiles().first();
  folder_ = confirmed ? QFileInfo(fileName_).absolutePath() : dialog->directory().absolutePath();
  return confirmed;
}

}  // namespace velmaret::app
