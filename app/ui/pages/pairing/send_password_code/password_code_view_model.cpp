#include "pages/pairing/send_password_code/password_code_view_model.h"

#include <QClipboard>
#include <QGuiApplication>

#include "bridge/navigator.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

PasswordCodeViewModel::PasswordCodeViewModel(CoreLoop* loop, std::shared_ptr<PasswordCodeVm> vm,
                                             Navigator* navigator, QString closeRoute, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _vm(std::move(vm)),
      _navigator(navigator),
      _closeRoute(std::move(closeRoute)),
      _state(std::make_shared<const PasswordCodeState>()) {
  if (!_loop || !_vm) return;
  _mirror = std::make_unique<StateMirror<PasswordCodeState>>(*_loop, *_vm);
  _state = _mirror->state();
  connect(_mirror.get(), &StateMirrorBase::changed, this, [this] {
    _state = _mirror->state();
    emit changed();
    if (_state->paired && !_pairedSeen) {
      _pairedSeen = true;
      emit paired();
      if (_navigator && !_closeRoute.isEmpty()) _navigator->closePage(_closeRoute);
    }
  });
  _loop->post([vm = _vm] { vm->open(); });
}

PasswordCodeViewModel::~PasswordCodeViewModel() {
  _mirror.reset();
  if (_loop && _vm && _loop->running()) _loop->post([vm = _vm] { vm->dispose(); });
}

void PasswordCodeViewModel::attempt(const QString& typed) {
  if (!_loop || !_vm) return;
  _loop->post([vm = _vm, text = typed.trimmed().toStdString()] { vm->attempt(text); });
}

bool PasswordCodeViewModel::copyCode() {
  if (_state->code.empty()) return false;
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(code());
  return true;
}

}  // namespace kestrow
