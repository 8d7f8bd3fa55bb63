#include "open_dialog.h"

#include <QAbstractItemView>
#include <QFileInfo>

namespace velmaret::app {

std::unique_ptr<QFileDialog> TQtOpenDialog::MakeDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setObjectName("OpenDialog1");
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile: a typed name is taken whether or not it exists. Qt's views then select one file;
  // they are made to select several, which the dialog hands back as they were chosen.
  dialog->setFileMode(QFileDialog::AnyFile);
  for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
    if (view->objectName() == "listView" || view->objectName() == "treeView")
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dialog->setNameFilter("(*.jar)");
  dialog->setSizeGripEnabled(true);
  return dialog;
}

bool TQtOpenDialog::Execute(QWidget* parent) {
  std::unique_ptr<QFileDialog> dialog = MakeDialog(parent);
  if (!folder_.isEmpty()) dialog->setDirectory(folder_);
  const bool confirmed = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
  if (confirmed) files_ = dialog->selectedFiles();
  folder_ =
      confirmed ? QFileInfo(files_.first()).absolutePath() : dialog->directory().absolutePath();
  return confirmed;
}

}  // namespace velmaret::app
