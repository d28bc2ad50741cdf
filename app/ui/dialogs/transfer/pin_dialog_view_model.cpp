/*
 * Wraps a PinEntry for the PIN dialog: edits and taps go to the entry, each followed by changed()
 * so the QML rereads text and errorKey, and answered() carries the PIN only when the entry returns
 * one.
 */
#include "dialogs/transfer/pin_dialog_view_model.h"

#include "bridge/route_table.h"
#include "bridge/typed_route_args.h"
#include "core/features/transfer/transfer_routes.h"

namespace kestrow {

// Arguments that do not decode as the PIN dialog's arguments fall back to a default PinDialogArgs
// rather than failing.
PinDialogViewModel::PinDialogViewModel(const QVariantMap& args, QObject* parent)
    : PinDialogViewModel(
          decodeRouteArgs<PinDialogArgs>(transferRoutes::pinDialog.id, args).value_or(PinDialogArgs{}),
          parent) {}

PinDialogViewModel::PinDialogViewModel(const PinDialogArgs& args, QObject* parent)
    : QObject(parent), _invalidPinShown(args.invalidPinShown), _hideDigits(args.hideDigits) {}

QString PinDialogViewModel::filtered(const QString& typed) const {
  return QString::fromStdString(PinEntry::filter(typed.toStdString()));
}

void PinDialogViewModel::textEdited(const QString& text) {
  _entry.textChanged(text.toStdString());
  emit changed();
}

// changed() goes out before answered(), so the field and its error show the entry's new state even
// when no PIN comes back.
void PinDialogViewModel::confirm() {
  auto pin = _entry.confirm();
  emit changed();
  if (pin) emit answered(QString::fromStdString(*pin));
}

void PinDialogViewModel::submit() {
  auto pin = _entry.submit();
  emit changed();
  if (pin) emit answered(QString::fromStdString(*pin));
}

void registerPinDialog(RouteTable& routes) {
  routes.addDialog(QString::fromStdString(transferRoutes::pinDialog.id.str()),
                   RouteTable::resource("dialogs/transfer/PinDialog.qml"),
                   typedViewModel(transferRoutes::pinDialog, [](PinDialogArgs args) {
                     return std::make_unique<PinDialogViewModel>(args);
                   }));
}

}  // namespace kestrow
