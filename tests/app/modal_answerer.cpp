/*
 * Every 5 ms looks for an open popup or modal window and answers at most one, popups first. The
 * timer keeps firing inside the window's own event loop, which is how a test blocked in a command
 * gets past it.
 */
#include "modal_answerer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>

TModalAnswerer::TModalAnswerer(QStringList* log) : log_(log) {
  connect(&timer_, &QTimer::timeout, this, &TModalAnswerer::Poll);
  timer_.start(5);
}

void TModalAnswerer::Poll() {
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    log_->append("menu");
    QAction* chosen = nullptr;
    // If several actions share the text, the last one wins; with no match the menu is only closed.
    for (QAction* action : menu->actions())
      if (action->text() == popupChoice) chosen = action;
    menu->close();
    // Queued, so this poll returns before the command opens windows of its own.
    if (chosen) QMetaObject::invokeMethod(chosen, &QAction::trigger, Qt::QueuedConnection);
    return;
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    // Recorded before the click, which may end the box's life.
    boxes.append(
        {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    log_->append("box " + box->windowTitle() + ": " + box->text());
    box->button(QMessageBox::Ok)->click();
    return;
  }
  log_->append(QString("modal ") + modal->metaObject()->className());
  if (onOtherModal) {
    onOtherModal(modal);
  } else {
    modal->close();
  }
}
