#include "pages/transfer/progress_page/progress_rows_model.h"

#include <utility>

#include "core/util/readable_file_size.h"

namespace kestrow {

int ProgressRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant ProgressRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(_rows.size())) return {};
  const ProgressRow& row = _rows[static_cast<std::size_t>(index.row())];
  const ProgressFile& file = row.file;
  switch (role) {
    case NameRole:
      return QString::fromStdString(file.name);
    case SizeRole:
      return QString::fromStdString(asReadableFileSize(file.size));
    case FileTypeRole:
      return QString::fromStdString(std::string(enumName(file.fileType)));
    case StatusRole:
      return row.canceled ? QStringLiteral("canceled")
                          : QString::fromStdString(std::string(enumName(file.status)));
    case StateKeyRole:
      return QString::fromStdString(ProgressPageModel::rowStateKey(row, _sessionStatus));
    case ProgressRole:
      return row.progress;
    case PathRole:
      return QString::fromStdString(file.path.value_or(""));
    case ErrorRole:
      return QString::fromStdString(file.errorMessage.value_or(""));
    default:
      return {};
  }
}

QHash<int, QByteArray> ProgressRowsModel::roleNames() const {
  return {{NameRole, "name"},         {SizeRole, "sizeText"},     {FileTypeRole, "fileType"},
          {StatusRole, "fileStatus"}, {StateKeyRole, "stateKey"}, {ProgressRole, "progress"},
          {PathRole, "path"},         {ErrorRole, "errorText"}};
}

void ProgressRowsModel::update(const std::vector<ProgressRow>& rows, SessionStatus sessionStatus) {
  // A cancelled row's text is the session's status: a new status changes it too.
  const bool statusChanged = std::exchange(_sessionStatus, sessionStatus) != sessionStatus;
  if (rows.size() != _rows.size()) {
    beginResetModel();
    _rows = rows;
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == _rows[i] && !(statusChanged && rows[i].canceled)) continue;
    _rows[i] = rows[i];
    const auto changed = index(static_cast<int>(i));
    emit dataChanged(changed, changed);
  }
}

}  // namespace kestrow
