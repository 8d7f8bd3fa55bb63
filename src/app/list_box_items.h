#pragma once

#include <QAbstractListModel>
#include <deque>
#include <string>
#include <vector>

namespace velmaret::app {

// The list's items: JAR paths as the system gives them, bytes that need not be valid UTF-8.
// Each item's text and tool tip is its full path. Adding at the end and removing the first item
// cost the same however long the list is: nothing else is moved.
class TListBoxItems : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const { return items_[static_cast<size_t>(index)]; }
  // Appends the paths in their order, as one insertion.
  void AddStrings(std::vector<std::string> paths);
  void Delete(int index);
  void Clear();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::deque<std::string> items_;
};

}  // namespace velmaret::app
