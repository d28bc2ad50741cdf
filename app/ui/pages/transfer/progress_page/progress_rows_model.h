#pragma once

#include <QAbstractListModel>
#include <functional>
#include <map>

#include "core/features/transfer/progress_page_model.h"

namespace kestrow {

// The progress page's file rows. A row is made only when the list asks for it (the list shows a
// screenful of a session of thousands of files), and is kept while shown: each follow() makes the
// kept rows anew and changes only those that differ, so a progress update of one file repaints one
// row, whatever the number of files.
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
    ThumbnailRole,  // the address of the file's own picture; empty: the type's icon
  };
  // Makes row `index` (below the count given with it) as the session stands now.
  using RowSource = std::function<ProgressRow(int index)>;

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // `count` rows, made by `source` from now on.
  void follow(int count, RowSource source, SessionStatus sessionStatus);

 private:
  const ProgressRow& rowAt(int index) const;

  int _count = 0;
  RowSource _source;
  SessionStatus _sessionStatus = SessionStatus::waiting;
  // The rows made for the list since it last scrolled far, by index.
  mutable std::map<int, ProgressRow> _made;
};

}  // namespace kestrow
