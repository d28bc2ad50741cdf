#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/features/transfer/transfer_routes.h"
#include "core/features/transfer/transfer_screen_models.h"

namespace kestrow {

// The PIN dialog: four digits, the two kinds of error, the invalid-PIN line of a retry. It answers
// the four digits through answered(); closing it otherwise answers nothing.
class PinDialogViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool invalidPinShown READ invalidPinShown CONSTANT)
  Q_PROPERTY(bool hideDigits READ hideDigits CONSTANT)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)

 public:
  explicit PinDialogViewModel(const PinDialogArgs& args, QObject* parent = nullptr);
  // From the dialog's arguments as the navigator holds them.
  explicit PinDialogViewModel(const QVariantMap& args, QObject* parent = nullptr);

  bool invalidPinShown() const { return _invalidPinShown; }
  bool hideDigits() const { return _hideDigits; }
  QString text() const { return QString::fromStdString(_entry.text()); }
  QString errorKey() const { return QString::fromStdString(_entry.errorKey()); }

  // What the field may hold of a typed text: digits only, at most four.
  Q_INVOKABLE QString filtered(const QString& typed) const;
  Q_INVOKABLE void textEdited(const QString& text);
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void submit();

 signals:
  void changed();
  void answered(const QString& pin);

 private:
  PinEntry _entry;
  bool _invalidPinShown;
  bool _hideDigits;
};

void registerPinDialog(class RouteTable& routes);

}  // namespace kestrow
