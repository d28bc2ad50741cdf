#include "pages/transfer/progress_page/progress_rows_model.h"

#include <utility>
#include <vector>

#include "core/util/readable_file_size.h"
#include "widgets/thumbnail_provider.h"

namespace kestrow {
namespace {

// More rows kept than a list shows at once: it scrolled far. They are given up and the list asks
// again for what it shows, so a follow() never walks more than a few screens of rows.
constexpr std::size_t mostKept = 400;

}  // namespace

int ProgressRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : _count;
}

const ProgressRow& ProgressRowsModel::rowAt(int index) const {
  auto found = _made.find(index);
  if (found == _made.end()) found = _made.emplace(index, _source(index)).first;
  return found->second;
}

QVariant ProgressRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= _count || !_source) return {};
  const ProgressRow& row = rowAt(index.row());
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
    case ThumbnailRole:
      // A picture held in memory is the item's own; else an image file that is there (a received
      // one once saved), decoded off the window's thread.
      if (file.thumbnail) return ThumbnailProvider::source(*file.thumbnail);
      if (file.path && file.fileType == FileType::image)
        return ThumbnailProvider::source(QString::fromStdString(*file.path));
      return QString();
    default:
      return {};
  }
}

QHash<int, QByteArray> ProgressRowsModel::roleNames() const {
  return {{NameRole, "name"},         {SizeRole, "sizeText"},     {FileTypeRole, "fileType"},
          {StatusRole, "fileStatus"}, {StateKeyRole, "stateKey"}, {ProgressRole, "progress"},
          {PathRole, "path"},         {ErrorRole, "errorText"},   {ThumbnailRole, "thumbnail"}};
}

void ProgressRowsModel::follow(int count, RowSource source, SessionStatus sessionStatus) {
  // A cancelled row's text is the session's status: a new status changes it too.
  const bool statusChanged = std::exchange(_sessionStatus, sessionStatus) != sessionStatus;
  if (count != _count) {
    beginResetModel();
    _count = count;
    _source = std::move(source);
    _made.clear();
    endResetModel();
    return;
  }
  _source = std::move(source);
  if (_made.size() > mostKept) {
    _made.clear();
    if (_count > 0) emit dataChanged(index(0), index(_count - 1));
    return;
  }
  // Neighbouring rows that changed go out as one range: files finish one after another.
  int first = -1, last = -1;
  const auto flush = [&] {
    if (first >= 0) emit dataChanged(index(first), index(last));
    first = last = -1;
  };
  for (auto& [i, row] : _made) {
    ProgressRow now = _source(i);
    if (now == row && !(statusChanged && now.canceled)) continue;
    row = std::move(now);
    if (first >= 0 && i != last + 1) flush();
    if (first < 0) first = i;
    last = i;
  }
  flush();
}

}  // namespace kestrow
