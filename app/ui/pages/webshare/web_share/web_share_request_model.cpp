#include "pages/webshare/web_share/web_share_request_model.h"

#include <unordered_set>

namespace kestrow {

int WebShareRequestModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant WebShareRequestModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const auto& row = _rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case sessionIdRole:
      return QString::fromStdString(row.sessionId);
    case deviceInfoRole:
      return QString::fromStdString(row.deviceInfo);
    case ipRole:
      return QString::fromStdString(row.ip);
    case waitingRole:
      return row.waiting;
    case pictureRole:
      return QString::fromStdString(row.devicePicture.value_or(""));
    default:
      return {};
  }
}

QHash<int, QByteArray> WebShareRequestModel::roleNames() const {
  return {{sessionIdRole, "sessionId"},
          {deviceInfoRole, "deviceInfo"},
          {ipRole, "ip"},
          {waitingRole, "waiting"},
          {pictureRole, "picture"}};
}

void WebShareRequestModel::update(const std::vector<WebShareRequest>& requests) {
  const int before = count();
  std::unordered_set<std::string> kept;
  for (const auto& request : requests) kept.insert(request.sessionId);
  // The rows that went, from the last, so that the rows above keep their numbers.
  for (int row = count() - 1; row >= 0; --row) {
    if (kept.contains(_rows[static_cast<std::size_t>(row)].sessionId)) continue;
    beginRemoveRows({}, row, row);
    _rows.erase(_rows.begin() + row);
    endRemoveRows();
  }
  // What is left is in the order of `requests` (sessions keep their place), with the new ones to
  // insert where they stand; anything else is a new order, and the list is built anew.
  std::size_t at = 0;
  for (std::size_t i = 0; i < requests.size() && at < _rows.size(); ++i) {
    if (requests[i].sessionId == _rows[at].sessionId) ++at;
  }
  if (at != _rows.size()) {
    beginResetModel();
    _rows = requests;
    endResetModel();
  } else {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const int row = static_cast<int>(i);
      if (i < _rows.size() && _rows[i].sessionId == requests[i].sessionId) {
        if (!(_rows[i] == requests[i])) {
          _rows[i] = requests[i];
          emit dataChanged(index(row), index(row));
        }
        continue;
      }
      beginInsertRows({}, row, row);
      _rows.insert(_rows.begin() + row, requests[i]);
      endInsertRows();
    }
  }
  if (count() != before) emit countChanged();
}

}  // namespace kestrow
