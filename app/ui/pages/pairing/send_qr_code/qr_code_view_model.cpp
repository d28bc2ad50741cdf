#include "pages/pairing/send_qr_code/qr_code_view_model.h"

#include "bridge/navigator.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

QrCodeViewModel::QrCodeViewModel(CoreLoop* loop, std::shared_ptr<QrCodeShower> shower, Navigator* navigator,
                                 QString closeRoute, bool hasFiles, QObject* parent)
    : QObject(parent),
      _loop(loop),
      _shower(std::move(shower)),
      _navigator(navigator),
      _closeRoute(std::move(closeRoute)),
      _hasFiles(hasFiles),
      _state(std::make_shared<const QrCodeState>()) {
  if (!_loop || !_shower) return;
  _mirror = std::make_unique<StateMirror<QrCodeState>>(*_loop, *_shower);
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
  post(&QrCodeShower::open);
}

QrCodeViewModel::~QrCodeViewModel() {
  _mirror.reset();
  if (_loop && _shower && _loop->running()) _loop->post([shower = _shower] { shower->dispose(); });
}

void QrCodeViewModel::post(void (QrCodeShower::*call)()) {
  if (!_loop || !_shower) return;
  _loop->post([shower = _shower, call] { (shower.get()->*call)(); });
}

void QrCodeViewModel::refresh() {
  post(&QrCodeShower::refresh);
}
void QrCodeViewModel::restart() {
  post(&QrCodeShower::restart);
}

}  // namespace kestrow
