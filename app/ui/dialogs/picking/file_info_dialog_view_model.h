#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "core/features/picking/file_info.h"

namespace kestrow {

// FileInfoDialog's rows for one history entry, in the texts of the locale current when it opened.
class FileInfoDialogViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList rows READ rows CONSTANT)
  Q_PROPERTY(bool hasMessage READ hasMessage CONSTANT)
  Q_PROPERTY(QString messageText READ messageText CONSTANT)

 public:
  explicit FileInfoDialogViewModel(FileInfoView view, QObject* parent = nullptr)
      : QObject(parent), _view(std::move(view)) {}

  // The entry's time as the dialog shows it: as the history list shows it (the locale's numeric date
  // with a four-digit year, a blank, hour and minute).
  static QString timeText(const DateTime& time, const QString& languageTag);

  QVariantList rows() const;
  bool hasMessage() const { return _view.messageText.has_value(); }
  QString messageText() const { return QString::fromStdString(_view.messageText.value_or("")); }

 private:
  FileInfoView _view;
};

}  // namespace kestrow
