/*
 * Adapts a ReportForm for QML. toggle flips one reason and notifies ticks, while submit checks the
 * network, toasts the key of the form's outcome and closes the dialog only when the report was
 * taken.
 */
#include "dialogs/chat/report_dialog_view_model.h"

#include "core/shell/common_utils.h"

namespace kestrow {

ReportDialogViewModel::ReportDialogViewModel(Toast toast, std::function<bool()> networkUp, QObject* parent)
    : QObject(parent), _toast(std::move(toast)), _networkUp(std::move(networkUp)) {
  // With no network probe given, the system connectivity check from CommonUtils is used.
  if (!_networkUp) _networkUp = [] { return CommonUtils::isNetConnected(); };
}

QVariantList ReportDialogViewModel::ticks() const {
  return {_form.ticked(0), _form.ticked(1), _form.ticked(2)};
}

void ReportDialogViewModel::toggle(int reason) {
  _form.toggle(reason);
  emit ticksChanged();
}

void ReportDialogViewModel::submit() {
  const auto outcome = _form.submit(_networkUp());
  if (_toast) _toast(ReportForm::toastKey(outcome));
  if (outcome == ReportForm::Outcome::reported) emit done();
}

}  // namespace kestrow
