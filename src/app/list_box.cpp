/*
 * Draws and navigates a single-selection list whose vertical scroll bar holds the index of the top
 * row, not a pixel offset. Hit testing, painting and selection convert between rows and pixels by
 * that value and the fixed itemHeight_, so no layout is stored for a row. updateGeometries keeps
 * the bar's range in step with the row count and the viewport, and has to run after a change of
 * either. Right clicks are handled apart from the base class.
 */
#include "list_box.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace velmaret::app {

TListBox::TListBox(int itemHeight, QWidget* parent)
    : QAbstractItemView(parent), items_(new TListBoxItems(this)), itemHeight_(itemHeight) {
  // Comes before the connects, so that the base class's own handlers for these signals run ahead
  // of updateGeometries.
  setModel(items_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideMiddle);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // Every removal and reset changes what the rows fill; insertions come through rowsInserted.
  connect(items_, &QAbstractItemModel::rowsRemoved, this, &TListBox::updateGeometries);
  connect(items_, &QAbstractItemModel::modelReset, this, &TListBox::updateGeometries);
}

int TListBox::ItemIndex() const {
  const QModelIndexList rows = selectionModel()->selectedIndexes();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TListBox::SetItemIndex(int index) {
  if (index < 0 || index >= items_->Count()) {
    // clear() drops the current index as well as the selection, so keyboard movement starts
    // afresh.
    selectionModel()->clear();
  } else {
    selectionModel()->setCurrentIndex(items_->index(index), QItemSelectionModel::ClearAndSelect);
  }
}

// Divides by itemHeight_, which must not be zero. A 100-pixel viewport with 13-pixel rows gives 7;
// the minimum of 1 keeps paging moving in a very low viewport.
int TListBox::VisibleRows() const { return std::max(1, viewport()->height() / itemHeight_); }

int TListBox::TopRow() const { return verticalScrollBar()->value(); }

int TListBox::verticalOffset() const { return TopRow() * itemHeight_; }

QRect TListBox::visualRect(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return QRect(0, (index.row() - TopRow()) * itemHeight_, viewport()->width(), itemHeight_);
}

void TListBox::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int row = index.row();
  const int visible = VisibleRows();
  int top = TopRow();
  switch (hint) {
    case PositionAtTop:
      top = row;
      break;
    case PositionAtBottom:
      // Row 10 with 7 visible rows gives top 4, showing rows 4 to 10.
      top = row - visible + 1;
      break;
    case PositionAtCenter:
      top = row - visible / 2;
      break;
    case EnsureVisible:
      if (row < top) top = row;
      if (row >= top + visible) top = row - visible + 1;
      break;
  }
  // The bar clamps the value, so a top below 0 or past the last page needs no check here.
  verticalScrollBar()->setValue(top);
}

QModelIndex TListBox::indexAt(const QPoint& point) const {
  const int row = RowAt(point.y());
  return row >= 0 && row < items_->Count() ? items_->index(row) : QModelIndex();
}

QModelIndex TListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int count = items_->Count();
  // Also keeps the clamp below valid: its upper bound would be -1, less than its lower one.
  if (count == 0) return {};
  const QModelIndex current = currentIndex();
  // From -1, the up, down, left and right actions all end on row 0.
  const int row = current.isValid() ? current.row() : -1;
  int next = row;
  switch (action) {
    case MoveUp:
    case MovePrevious:
      next = row < 0 ? 0 : row - 1;
      break;
    case MoveDown:
    case MoveNext:
      next = row + 1;
      break;
    case MovePageUp:
      next = row - VisibleRows();
      break;
    case MovePageDown:
      next = row + VisibleRows();
      break;
    case MoveHome:
      next = 0;
      break;
    case MoveEnd:
      next = count - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  return items_->index(std::clamp(next, 0, count - 1));
}

void TListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const int count = items_->Count();
  const int first = std::max(0, RowAt(rect.top()));
  const int last = std::min(count - 1, RowAt(rect.bottom()));
  if (first > last) {
    // An empty selection still carries the command, so a clearing flag takes effect when the
    // rectangle misses the rows.
    selectionModel()->select(QItemSelection(), command);
    return;
  }
  selectionModel()->select(QItemSelection(items_->index(first), items_->index(last)), command);
}

QRegion TListBox::visualRegionForSelection(const QItemSelection& selection) const {
  // Only the visible part of each range: the selection may span any number of rows.
  const int top = TopRow();
  // Inclusive, so one row more than fits whole, to cover a last row that is cut off: top 5 with 7
  // visible rows gives 12.
  const int bottom = top + VisibleRows();
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    const int first = std::max(range.top(), top);
    const int last = std::min(range.bottom(), bottom);
    if (first > last) continue;
    region += QRect(0, (first - top) * itemHeight_, viewport()->width(),
                    (last - first + 1) * itemHeight_);
  }
  return region;
}

void TListBox::updateGeometries() {
  QScrollBar* bar = verticalScrollBar();
  const int visible = VisibleRows();
  // 20 rows with 7 visible give a maximum of 13, which shows rows 13 to 19; a list that fits gets
  // the range 0 to 0.
  bar->setRange(0, std::max(0, items_->Count() - visible));
  bar->setPageStep(visible);
  bar->setSingleStep(1);
  QAbstractItemView::updateGeometries();
  viewport()->update();
}

void TListBox::scrollContentsBy(int, int) {
  // The scroll bar counts rows, not pixels.
  viewport()->update();
}

void TListBox::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  updateGeometries();
}

void TListBox::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  updateGeometries();
}

void TListBox::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex current = currentIndex();
  // Limits the loop to rows the exposed rectangle touches; on an empty list last is -1 and no row
  // is drawn.
  const int first = std::max(0, RowAt(event->rect().top()));
  const int last = std::min(items_->Count() - 1, RowAt(event->rect().bottom()));
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = items_->index(row);
    QStyleOptionViewItem item = option;
    item.rect = visualRect(index);
    if (selectionModel()->isSelected(index)) item.state |= QStyle::State_Selected;
    if (index == current && hasFocus()) item.state |= QStyle::State_HasFocus;
    itemDelegate()->paint(&painter, item, index);
  }
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  // Delete with a modifier, or with no handler set, goes on to the base class.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && OnDeleteKey) {
    OnDeleteKey();
    event->accept();
    return;
  }
  QAbstractItemView::keyPressEvent(event);
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  // A right click selects the row under the pointer (none below the last row) for the context
  // menu that follows; it starts no drag or rubber band.
  if (event->button() == Qt::RightButton) {
    const QModelIndex index = indexAt(event->position().toPoint());
    SetItemIndex(index.isValid() ? index.row() : -1);
    event->accept();
    return;
  }
  QAbstractItemView::mousePressEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
  // Swallowed to match mousePressEvent, which keeps the right press from the base class.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QAbstractItemView::mouseReleaseEvent(event);
}

void TListBox::contextMenuEvent(QContextMenuEvent* event) {
  if (PopupMenu) PopupMenu->exec(event->globalPos());
  event->accept();
}

}  // namespace velmaret::app
