#pragma once

#include <QAbstractListModel>
#include <vector>

#include "core/features/webshare/web_share_page_vm.h"

namespace kestrow {

// The browsers' requests as the page's list shows them. Each update changes only the rows that
// changed (a browser added, answered or gone), so the list keeps its other rows, and a crowd of
// browsers costs the window one row each, not a rebuilt list per browser.
class WebShareRequestModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { sessionIdRole = Qt::UserRole + 1, deviceInfoRole, ipRole, waitingRole, pictureRole };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return static_cast<int>(_rows.size()); }

  // Brings the rows to `requests` (in the page's order: by arrival, an answered one in its place).
  void update(const std::vector<WebShareRequest>& requests);

 signals:
  void countChanged();

 private:
  std::vector<WebShareRequest> _rows;
};

}  // namespace kestrow
