#pragma once

#include <QAbstractListModel>
#include <QString>
#include <string>
#include <vector>

#include "core/model/device.h"

namespace kestrow {

// The device tiles of the send tab, one row per device shown. A new list is applied as the rows that
// went, came, moved or changed, never as a reset: a device announced among a thousand creates one
// tile and touches no other, so a flood of announcements costs the window the tiles it adds, not the
// whole grid each time.
class DeviceListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role { NameRole = Qt::UserRole + 1, DeviceModelRole, IconRole, AddressRole, FullNameRole };

  // What one tile shows, and the device a tap on it sends to.
  struct Row {
    Device device;
    QString name;
    // The name before it was shortened for the tile: its tooltip and its spoken name.
    QString fullName;
    QString deviceModel;
    QString icon;
    // The device's address, shown when another tile shows the same name; empty otherwise.
    QString address;
    bool operator==(const Row&) const = default;
  };

  explicit DeviceListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return rowCount(); }
  // Rows are told apart by the device's address, which is unique in the list.
  void setRows(std::vector<Row> rows);
  const Device* deviceAt(int row) const;

 signals:
  void countChanged();

 private:
  void changedRows(int first, int last);

  std::vector<Row> _rows;
};

}  // namespace kestrow
