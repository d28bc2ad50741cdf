/*
 * List model of device tiles for the send tab, keyed by each device's ip. setRows brings the shown
 * rows to a new list with fine-grained model signals rather than a reset. It removes vanished
 * devices first, then walks the new list, inserting, moving and updating rows. Views therefore see
 * removals, insertions, moves and changes in place. countChanged is emitted only when the length
 * differs.
 */
#include "pages/send/send_tab/device_list_model.h"

#include <unordered_set>

namespace kestrow {

DeviceListModel::DeviceListModel(QObject* parent) : QAbstractListModel(parent) {}

int DeviceListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: child indexes have no rows.
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const Row& row = _rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case NameRole:
      return row.name;
    case DeviceModelRole:
      return row.deviceModel;
    case IconRole:
      return row.icon;
    case AddressRole:
      return row.address;
    case FullNameRole:
      return row.fullName;
    default:
      return {};
  }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const {
  return {{NameRole, "tileName"},
          {DeviceModelRole, "tileModel"},
          {IconRole, "tileIcon"},
          {AddressRole, "tileAddress"},
          {FullNameRole, "tileFullName"}};
}

// A pointer into _rows, valid only until the next setRows.
const Device* DeviceListModel::deviceAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return &_rows[static_cast<std::size_t>(row)].device;
}

void DeviceListModel::changedRows(int first, int last) {
  emit dataChanged(index(first), index(last));
}

void DeviceListModel::setRows(std::vector<Row> next) {
  const int before = rowCount();
  // Rows whose device is gone, in runs from the end so that each run is one removal.
  std::unordered_set<std::string> nextKeys;
  nextKeys.reserve(next.size());
  for (const auto& row : next) nextKeys.insert(row.device.ip);
  // Example: rows A B C D with next A D: walking down, D stays, C and B form one run, removed by
  // one beginRemoveRows(1, 2), and A stays.
  for (int i = rowCount() - 1; i >= 0; --i) {
    if (nextKeys.contains(_rows[static_cast<std::size_t>(i)].device.ip)) continue;
    const int last = i;
    while (i > 0 && !nextKeys.contains(_rows[static_cast<std::size_t>(i - 1)].device.ip)) --i;
    beginRemoveRows({}, i, last);
    _rows.erase(_rows.begin() + i, _rows.begin() + last + 1);
    endRemoveRows();
  }

  // What is left is a subset of the new rows: walk them, inserting runs of new devices, moving rows
  // that changed place and updating rows that changed in place.
  std::unordered_set<std::string> held;
  held.reserve(next.size());
  for (const auto& row : _rows) held.insert(row.device.ip);
  // changedFirst and changedLast collect consecutive updated rows so each run sends one
  // dataChanged.
  int changedFirst = -1;
  int changedLast = -1;
  auto flushChanged = [&] {
    if (changedFirst >= 0) changedRows(changedFirst, changedLast);
    changedFirst = changedLast = -1;
  };
  for (std::size_t i = 0; i < next.size();) {
    const int at = static_cast<int>(i);
    // The same device at the same place is replaced only when the row differs.
    if (i < _rows.size() && _rows[i].device.ip == next[i].device.ip) {
      if (!(_rows[i] == next[i])) {
        _rows[i] = std::move(next[i]);
        if (changedFirst >= 0 && changedLast == at - 1) {
          changedLast = at;
        } else {
          flushChanged();
          changedFirst = changedLast = at;
        }
      }
      ++i;
      continue;
    }
    // Any pending change run is sent before structural changes shift row numbers.
    flushChanged();
    // A run of devices not yet shown is inserted in one step; for example, rows A D with next A B
    // C D insert B and C together at rows 1 to 2.
    if (!held.contains(next[i].device.ip)) {
      std::size_t end = i;
      while (end < next.size() && !held.contains(next[end].device.ip)) ++end;
      beginInsertRows({}, at, static_cast<int>(end) - 1);
      for (std::size_t j = i; j < end; ++j) held.insert(next[j].device.ip);
      _rows.insert(_rows.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(next.begin() + at),
                   std::make_move_iterator(next.begin() + static_cast<std::ptrdiff_t>(end)));
      endInsertRows();
      i = end;
      continue;
    }
    // Held further down: moved up to here (then compared on the next turn).
    std::size_t from = i + 1;
    while (_rows[from].device.ip != next[i].device.ip) ++from;
    // Rows above i already match next and held means the device is still in _rows, so it lies
    // further down. Example: rows A C B with next A B C move B from 2 to 1, then C matches on the
    // next turns.
    beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, at);
    Row moved = std::move(_rows[from]);
    _rows.erase(_rows.begin() + static_cast<std::ptrdiff_t>(from));
    _rows.insert(_rows.begin() + at, std::move(moved));
    endMoveRows();
  }
  flushChanged();
  // A reorder alone does not send countChanged.
  if (rowCount() != before) emit countChanged();
}

}  // namespace kestrow
