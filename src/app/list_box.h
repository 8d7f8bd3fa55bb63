#pragma once

#include <QAbstractItemView>
#include <functional>

#include "list_box_items.h"

class QMenu;

namespace velmaret::app {

// The list of JAR paths: one column of rows of one height, scrolled a row at a time. A path
// wider than the list is shortened in the middle, so that its file name stays visible; its tool
// tip is the full path. Laying out, painting and removing a row cost the same however many rows
// there are: only the visible rows are ever looked at. A right click selects the row under the
// pointer, then opens the context menu.
class TListBox : public QAbstractItemView {
  Q_OBJECT

 public:
  TListBox(int itemHeight, QWidget* parent);

  TListBoxItems& Items() { return *items_; }
  const TListBoxItems& Items() const { return *items_; }
  int ItemHeight() const { return itemHeight_; }  // the design's item height; nothing asks for it
  // The selected row, or -1 when no item is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);
  // Where a row is drawn in the viewport.
  QRect ItemRect(int row) const { return visualRect(items_->index(row)); }

  QMenu* PopupMenu = nullptr;
  // The Delete key, unmodified.
  std::function<void()> OnDeleteKey;

  // QAbstractItemView
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override { return 0; }
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Rows that fit the viewport whole (at least one).
  int VisibleRows() const;
  int TopRow() const;
  int RowAt(int y) const { return TopRow() + (y < 0 ? -1 : y / itemHeight_); }

  TListBoxItems* items_;  // owned as a child, as Qt's own list views own theirs
  int itemHeight_;
};

}  // namespace velmaret::app
