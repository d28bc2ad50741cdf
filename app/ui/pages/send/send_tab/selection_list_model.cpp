/*
 * Turns a shared, immutable selection into the selected-files page's rows and applies each new
 * selection as at most one removal and one insertion around the items that match at the front and
 * back. `setSelection` compares the old and new vectors item by item and removes the differing
 * middle of the old one before inserting the new middle. `data` builds each row's map with
 * `itemMap` when asked rather than storing rows. Only a shared pointer to the selection is held,
 * so a state that keeps the same pointer costs nothing.
 */
#include "pages/send/send_tab/selection_list_model.h"

#include <algorithm>

#include "core/features/send/send_tab_rules.h"
#include "core/util/readable_file_size.h"
#include "widgets/thumbnail_provider.h"

namespace kestrow {
namespace {

// Maps a file type to the base name of its icon; `other` breaks out to the generic icon below, as
// does any value without a case.
QString typeIcon(FileType type) {
  switch (type) {
    case FileType::image:
      return "ic_type_pic";
    case FileType::video:
      return "ic_type_video";
    case FileType::pdf:
      return "ic_type_pdf";
    case FileType::text:
      return "ic_type_text";
    case FileType::apk:
      return "ic_type_application";
    case FileType::document:
      return "ic_type_document";
    case FileType::xls:
      return "ic_type_xls";
    case FileType::ppt:
      return "ic_type_ppt";
    case FileType::word:
      return "ic_type_word";
    case FileType::zip:
      return "ic_type_zip";
    case FileType::music:
      return "ic_type_music";
    case FileType::other:
      break;
  }
  return "ic_type_other";
}

}  // namespace

SelectionListModel::SelectionListModel(QObject* parent) : QAbstractListModel(parent) {}

QVariantMap SelectionListModel::itemMap(const CrossFile& item, int index) {
  // Only images and videos with a path on disk get a file thumbnail; typed texts and other types
  // get none, so the view shows their type icon.
  const bool decodable = item.path && (item.fileType == FileType::image || item.fileType == FileType::video);
  // A picture of its own (a pasted image is its own thumbnail) before the file's.
  const QString thumbnail = item.thumbnail ? ThumbnailProvider::source(*item.thumbnail)
                            : decodable    ? ThumbnailProvider::source(QString::fromStdString(*item.path))
                                           : QString();
  return {{"index", index},
          {"name", QString::fromStdString(selectionItemLabel(item))},
          {"size", QString::fromStdString(asReadableFileSize(item.size))},
          {"icon", "qrc:/kestrow/img/" + typeIcon(item.fileType) + ".svg"},
          // Decoded at the shown size off the GUI thread; the type icon stands in when it fails.
          {"thumbnail", thumbnail},
          {"text", isTextItem(item)},
          {"path", item.path ? QString::fromStdString(*item.path) : QString()}};
}

int SelectionListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(_items->size());
}

QVariant SelectionListModel::data(const QModelIndex& index, int role) const {
  // Any other role, a child index or a row out of range yields an empty QVariant.
  if (role != ItemRole || index.parent().isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  return itemMap((*_items)[static_cast<std::size_t>(index.row())], index.row());
}

QHash<int, QByteArray> SelectionListModel::roleNames() const {
  return {{ItemRole, "item"}};
}

void SelectionListModel::setSelection(Selection selection) {
  // A null selection counts as an empty one, so `_items` is never null and `rowCount` can always
  // dereference it.
  if (!selection) selection = std::make_shared<const std::vector<CrossFile>>();
  // The same pointer means the same immutable vector, so no rows and no signals change.
  if (selection == _items) return;
  const auto& before = *_items;
  const auto& after = *selection;
  const std::size_t shorter = std::min(before.size(), after.size());
  // `head` counts equal items at the front and `tail` equal items at the back, with `tail` capped
  // at `shorter - head` so the two runs never overlap; before [a,b,c,d] and after [a,x,d] give
  // head 1 and tail 1.
  std::size_t head = 0;
  while (head < shorter && before[head] == after[head]) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;

  const int oldCount = rowCount();
  const int first = static_cast<int>(head);
  // In that example first is 1, removeLast is 2 (b and c go) and insertLast is 1 (x comes); a last
  // below first means nothing to remove or to insert.
  const int removeLast = static_cast<int>(before.size() - tail) - 1;
  const int insertLast = static_cast<int>(after.size() - tail) - 1;
  if (removeLast >= first) {
    beginRemoveRows({}, first, removeLast);
    // Between begin and end of the removal the model must already hold only head plus tail, so a
    // view reading rows then sees the count it was told.
    std::vector<CrossFile> kept(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(head));
    kept.insert(kept.end(), before.end() - static_cast<std::ptrdiff_t>(tail), before.end());
    _items = std::make_shared<const std::vector<CrossFile>>(std::move(kept));
    endRemoveRows();
  }
  // The new vector is installed inside the insert bracket when rows come, and outside it
  // otherwise.
  if (insertLast >= first) {
    beginInsertRows({}, first, insertLast);
    _items = std::move(selection);
    endInsertRows();
  } else {
    _items = std::move(selection);
  }
  // Only a net change in size emits `countChanged`: swapping one item for another removes and
  // inserts a row but sends no signal.
  if (rowCount() != oldCount) emit countChanged();
}

}  // namespace kestrow
