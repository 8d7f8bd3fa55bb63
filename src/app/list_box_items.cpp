/*
 * Brackets each change to the deque with the model's begin and end calls, so attached views stay
 * in step, and decodes path bytes only when a view asks.
 */
#include "list_box_items.h"

#include <QFile>
#include <iterator>

namespace velmaret::app {

void TListBoxItems::AddStrings(std::vector<std::string> paths) {
  if (paths.empty()) return;
  const int first = Count();
  // Both ends are inclusive: two paths added to three items give rows 3 to 4.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(paths.size()) - 1);
  items_.insert(items_.end(), std::make_move_iterator(paths.begin()),
                std::make_move_iterator(paths.end()));
  endInsertRows();
}

// Needs an index inside the list; TForm1::Delete checks it first.
void TListBoxItems::Delete(int index) {
  beginRemoveRows(QModelIndex(), index, index);
  items_.erase(items_.begin() + index);
  endRemoveRows();
}

void TListBoxItems::Clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

int TListBoxItems::rowCount(const QModelIndex& parent) const {
  // Items have no children, as the list is flat.
  return parent.isValid() ? 0 : Count();
}

QVariant TListBoxItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const std::string& path = Strings(index.row());
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace velmaret::app
