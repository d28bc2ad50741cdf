/*
 * Qt face of PasswordCodeVm: PairingFlowLink mirrors its state, emitting changed on each update
 * and paired on a pairing, and carries typed codes to it on the core loop.
 */
#include "pages/pairing/send_password_code/password_code_view_model.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kestrow {

PasswordCodeViewModel::PasswordCodeViewModel(CoreLoop* loop, std::shared_ptr<PasswordCodeVm> vm,
                                             Navigator* navigator, QString closeRoute, QObject* parent)
    : QObject(parent),
      _link(
          loop, std::move(vm), navigator, std::move(closeRoute), this, [this] { emit changed(); },
          [this] { emit paired(); }) {}

void PasswordCodeViewModel::attempt(const QString& typed) {
  // Whitespace around the typed code is trimmed before it reaches the core.
  _link.post([text = typed.trimmed().toStdString()](PasswordCodeVm& vm) { vm.attempt(text); });
}

bool PasswordCodeViewModel::copyCode() {
  // Nothing is copied while no own code is known; a missing clipboard still reports success.
  if (_link.state().code.empty()) return false;
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(code());
  return true;
}

}  // namespace kestrow
