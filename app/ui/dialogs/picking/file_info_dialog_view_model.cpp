#include "dialogs/picking/file_info_dialog_view_model.h"

#include <QDateTime>
#include <QLocale>

namespace kestrow {

QString FileInfoDialogViewModel::timeText(const DateTime& time, const QString& languageTag) {
  const auto local = QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch()).toLocalTime();
  const QLocale locale(languageTag);
  return locale.toString(local.date(), QLocale::ShortFormat) + ' ' +
         local.time().toString(QStringLiteral("HH:mm"));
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
