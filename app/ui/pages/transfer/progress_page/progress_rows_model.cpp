#include "pages/transfer/progress_page/progress_rows_model.h"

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
      return QString::fromStdString(std::string(enumName(file.status)));
    case StateKeyRole:
      return QString::fromStdString(ProgressPageModel::fileStateKey(file.status, file.savedToGallery));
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

void ProgressRowsModel::update(const std::vector<ProgressRow>& rows) {
  if (rows.size() != _rows.size()) {
    beginResetModel();
    _rows = rows;
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == _rows[i]) continue;
    _rows[i] = rows[i];
    const auto changed = index(static_cast<int>(i));
    emit dataChanged(changed, changed);
  }
}

}  // namespace kestrow
