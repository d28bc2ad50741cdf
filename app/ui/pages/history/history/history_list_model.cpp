/*
 * Presents receive history entries as list rows, deriving each row's texts, thumbnail and icon
 * from its entry when asked. setEntries compares the new list with the old by entry id, keeps the
 * common head and tail, and turns the middle into one removal and one insertion. Kept rows whose
 * contents changed are redrawn in place. The locale, set from outside, decides date forms and text
 * direction, and changing it redraws every row.
 */
#include "pages/history/history/history_list_model.h"

#include <QDateTime>
#include <algorithm>

#include "core/i18n/bidi_text.h"
#include "core/net/files/file_path_string_ext.h"
#include "core/shell/asset_images.h"
#include "core/util/readable_file_size.h"
#include "widgets/thumbnail_provider.h"
#include "widgets/widgets_helper.h"

namespace kestrow {

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractListModel(parent) {}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  // _entries is never null: it starts empty and setEntries replaces null with an empty list.
  return parent.isValid() ? 0 : static_cast<int>(_entries->size());
}

const ReceiveHistoryEntry* HistoryListModel::entryAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  return &(*_entries)[static_cast<std::size_t>(row)];
}

QString HistoryListModel::timestampText(const DateTime& time, const QLocale& locale) {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch()).toLocalTime();
  QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
  // A short format with a two-digit year is widened, for example dd/MM/yy becomes dd/MM/yyyy; one
  // already containing yyyy is left as it is.
  if (!dateFormat.contains(QLatin1String("yyyy")))
    dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return locale.toString(local.date(), dateFormat) + ' ' +
         locale.toString(local.time(), QStringLiteral("HH:mm"));
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  const ReceiveHistoryEntry* entry = entryAt(index.row());
  if (!entry || index.parent().isValid()) return {};
  switch (role) {
    case EntryIdRole:
      return QString::fromStdString(entry->id);
    case Qt::DisplayRole:
    case FileNameRole:
      return QString::fromStdString(entry->fileName);
    case DetailRole: {
      const QString time = timestampText(entry->timestamp, _locale);
      const std::string size = asReadableFileSize(entry->fileSize);
      // In a left-to-right locale the time and the size are joined with one space and nothing
      // more.
      if (_locale.textDirection() != Qt::RightToLeft) return time + ' ' + QString::fromStdString(size);
      // A right-to-left line: the time first (on the right), then the size, each read as written.
      return QString::fromStdString(BidiText::standalone(time.toStdString()) + ' ' +
                                    BidiText::isolateValue(size));
    }
    case PictureRole: {
      if (!entry->path || entry->fileType != FileType::image) return QUrl();
      const std::string path = getCleanPath(*entry->path);
      if (path.starts_with("content://")) return QUrl();
      // Decoded at the shown size off the GUI thread; a file that is no picture comes back empty.
      return QUrl(ThumbnailProvider::source(QString::fromStdString(path)));
    }
    case TypeIconRole:
      return WidgetsHelper::asset(QString::fromLatin1(fileTypeIcon(entry->fileType)));
    case IsMessageRole:
      return entry->isMessage;
    default:
      return {};
  }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
  return {{EntryIdRole, "entryId"}, {FileNameRole, "fileName"}, {DetailRole, "detail"},
          {PictureRole, "picture"}, {TypeIconRole, "typeIcon"}, {IsMessageRole, "isMessage"}};
}

void HistoryListModel::setEntries(Entries entries) {
  // A null list counts as empty, which keeps _entries non-null.
  if (!entries) entries = std::make_shared<const std::vector<ReceiveHistoryEntry>>();
  if (entries == _entries) return;
  const auto& before = *_entries;
  const auto& after = *entries;
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t head = 0;
  while (head < shorter && before[head].id == after[head].id) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail].id == after[after.size() - 1 - tail].id)
    ++tail;

  const int oldCount = rowCount();
  const int removeFirst = static_cast<int>(head);
  // Example: ids [a,b,c] becoming [a,c] give head 1 and tail 1, so row 1 is removed and insertLast
  // 0 inserts nothing; [a,b] becoming [x,a,b] give head 0 and tail 2, so nothing is removed and
  // row 0 is inserted.
  const int removeLast = static_cast<int>(before.size() - tail) - 1;
  const int insertLast = static_cast<int>(after.size() - tail) - 1;

  // The rows that stayed keep their place; only a changed entry among them is redrawn.
  std::vector<int> changed;
  // Kept rows are compared whole, so an entry with the same id but other fields is redrawn; tail
  // rows are numbered in the new list.
  for (std::size_t i = 0; i < head; ++i)
    if (!(before[i] == after[i])) changed.push_back(static_cast<int>(i));
  for (std::size_t i = 0; i < tail; ++i) {
    if (!(before[before.size() - 1 - i] == after[after.size() - 1 - i]))
      changed.push_back(static_cast<int>(after.size() - 1 - i));
  }

  if (removeLast >= removeFirst) {
    beginRemoveRows({}, removeFirst, removeLast);
    // Between removal and insertion the model holds just the kept head and tail, so rowCount
    // matches what the view expects after endRemoveRows.
    _entries = std::make_shared<const std::vector<ReceiveHistoryEntry>>([&] {
      std::vector<ReceiveHistoryEntry> kept(before.begin(), before.begin() + static_cast<long>(head));
      kept.insert(kept.end(), before.end() - static_cast<long>(tail), before.end());
      return kept;
    }());
    endRemoveRows();
  }
  // The inserted rows take the removed ones' place, from row head to insertLast.
  if (insertLast >= removeFirst) {
    beginInsertRows({}, removeFirst, insertLast);
    _entries = std::move(entries);
    endInsertRows();
  } else {
    // With nothing inserted, the new list has exactly the kept rows and is taken directly.
    _entries = std::move(entries);
  }
  // Redraws are emitted after the rows are in place, under their new numbers.
  for (int row : changed) emit dataChanged(index(row), index(row));
  if (rowCount() != oldCount) emit countChanged();
}

void HistoryListModel::refreshAll() {
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

void HistoryListModel::setLocale(const QLocale& locale) {
  _locale = locale;
  refreshAll();
}

}  // namespace kestrow
