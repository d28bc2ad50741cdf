#include "dialogs/picking/file_info_dialog_view_model.h"

#include <QLocale>

#include "pages/history/history/history_list_model.h"

namespace kestrow {

QString FileInfoDialogViewModel::timeText(const DateTime& time, const QString& languageTag) {
  // Written as the history list writes it, so a row and its details read the same time alike.
  return HistoryListModel::timestampText(time, QLocale(languageTag));
}

QVariantList FileInfoDialogViewModel::rows() const {
  QVariantList out;
  for (const auto& row : _view.rows) {
    out << QVariantMap{{QStringLiteral("label"), QString::fromStdString(row.label)},
                       {QStringLiteral("value"), QString::fromStdString(row.value)}};
  }
  return out;
}

}  // namespace kestrow
