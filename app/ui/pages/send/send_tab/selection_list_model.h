#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "core/model/cross_file.h"

namespace kestrow {

// The rows of the selected-files page, one per selection item. A new selection is applied as the
// smallest run of removed and inserted rows around the items that stayed, so removing one item of
// thousands, or adding a few, neither rebuilds the list nor moves its scroll position; a new state
// that holds the same selection changes nothing.
class SelectionListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { ItemRole = Qt::UserRole + 1 };
  using Selection = std::shared_ptr<const std::vector<CrossFile>>;

  explicit SelectionListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  // The row's item as `itemMap` describes it, under the role "item". Its "index" is the row it was
  // read at; rows that moved since keep the old one, so views act on the row's own index.
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  void setSelection(Selection selection);

  // What a view shows of an item: index, name, size, type icon, thumbnail URL (decoded off the
  // window thread; empty when there is nothing to decode), whether it is a typed text, and its path.
  static QVariantMap itemMap(const CrossFile& item, int index);

 signals:
  void countChanged();

 private:
  Selection _items = std::make_shared<const std::vector<CrossFile>>();
};

}  // namespace kestrow
