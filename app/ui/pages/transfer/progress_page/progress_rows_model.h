#pragma once

#include <QAbstractListModel>
#include <vector>

#include "core/features/transfer/progress_page_model.h"

namespace kestrow {

// The progress page's file rows. A new set of rows changes only the rows that differ, so a progress
// update of one file repaints one row, whatever the number of files.
class ProgressRowsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    SizeRole,
    FileTypeRole,
    StatusRole,    // the FileStatus name, or "canceled" for a file the session's cancel stopped
    StateKeyRole,  // the text key of the state; empty while sending
    ProgressRole,
    PathRole,  // empty: the row opens nothing
    ErrorRole,
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void update(const std::vector<ProgressRow>& rows, SessionStatus sessionStatus);
  const std::vector<ProgressRow>& rows() const { return _rows; }

 private:
  std::vector<ProgressRow> _rows;
  SessionStatus _sessionStatus = SessionStatus::waiting;
};

}  // namespace kestrow
