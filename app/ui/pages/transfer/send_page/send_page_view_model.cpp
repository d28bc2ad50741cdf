/*
 * Shows one send session found by its id. It mirrors the send sessions, the favorites and the own
 * device, and re-derives the view on any change. Cancelling first remembers the target device, so
 * the device row survives after the session is removed. The page is closed either by its own
 * button or back action, or by a close-transfer-page event that carries this session's id. leave()
 * runs at most once however it is reached.
 */
#include "pages/transfer/send_page/send_page_view_model.h"

#include <QPointer>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "core/composition/transfer_feature.h"
#include "core/features/transfer/transfer_page_ops.h"
#include "core/net/discovery/own_device_provider.h"
#include "core/persistence/favorites_service.h"
#include "core/runtime/event_bus_util.h"

namespace kestrow {

SendPageViewModel::SendPageViewModel(TransferPageDeps deps, QString sessionId, bool closeOnExit,
                                     QObject* parent)
    : QObject(parent), _deps(deps), _sessionId(sessionId.toStdString()), _closeOnExit(closeOnExit) {
  if (_deps.complete()) {
    // The sessions change per file sent: the page takes the newest at its own pace.
    _sends =
        std::make_unique<StateMirror<SendSessions>>(*_deps.loop, _deps.transfer->sender(), Delivery::latest);
    _favorites = std::make_unique<StateMirror<std::vector<FavoriteDevice>>>(*_deps.loop, *_deps.favorites);
    _own = std::make_unique<StateMirror<Device>>(*_deps.loop, *_deps.ownDevice);
    for (auto* mirror :
         {static_cast<StateMirrorBase*>(_sends.get()), static_cast<StateMirrorBase*>(_favorites.get()),
          static_cast<StateMirrorBase*>(_own.get())}) {
      connect(mirror, &StateMirrorBase::changed, this, &SendPageViewModel::refresh);
    }
  }
  // Only the event of this page's session closes it: another send's PIN or progress page must not.
  QPointer<SendPageViewModel> self(this);
  // With no event bus there is nothing to listen to, so the view is derived once and the
  // constructor ends.
  if (!_deps.events) {
    refresh();
    return;
  }
  // The subscription lives in `_events`; the listener runs through the GUI executor and also
  // checks the guarded pointer.
  _events = _deps.events->listener(guiExecutor(), [self](const AnyEvent& event) {
    if (!self || event.name != events::closeTransferPage) return;
    // A payload that is not a string, or that names another session, is ignored.
    const auto* id = std::any_cast<std::string>(&event.payload);
    if (!id || *id != self->_sessionId) return;
    self->cancel();
    self->leave();
  });
  refresh();
}

SendPageViewModel::~SendPageViewModel() = default;

QString SendPageViewModel::ownName() const {
  // Before the own-device mirror has a value, the name, type and IP fall back to empty text, and
  // the type falls back to desktop.
  const Device* own = _own ? _own->state().get() : nullptr;
  return own ? QString::fromStdString(own->alias) : QString();
}

QString SendPageViewModel::ownDeviceType() const {
  const Device* own = _own ? _own->state().get() : nullptr;
  return QString::fromStdString(std::string(enumName(own ? own->deviceType : DeviceType::desktop)));
}

QString SendPageViewModel::ownIp() const {
  const Device* own = _own ? _own->state().get() : nullptr;
  return own ? QString::fromStdString(own->ip) : QString();
}

void SendPageViewModel::refresh() {
  // Without the mirrors, `_view` stays default-constructed and changed() is never emitted by
  // refresh().
  if (!_sends) return;
  _view = deriveSendPage(*_sends->state(), _sessionId, *_favorites->state(), _remembered);
  emit changed();
}

void SendPageViewModel::cancel() {
  // The device row stays as it was once the session is gone.
  if (_sends) {
    // This must run before the cancel is posted: once the core drops the session, find() returns
    // null and the target can no longer be read.
    if (const SendSessionState* session = _sends->state()->find(_sessionId)) _remembered = session->target;
  }
  const std::string id = _sessionId;
  postToTransfer(_deps, [id](TransferPageOps& ops) { ops.cancelSend(id); });
  // Re-deriving right away lets the view use `_remembered` even before the core reports the
  // cancel.
  refresh();
}

void SendPageViewModel::leave() {
  // The button and the close event can both reach this, so the page is closed only once.
  if (_left) return;
  _left = true;
  if (_deps.navigator) _deps.navigator->closePageOf(this);
}

void SendPageViewModel::close() {
  cancel();
  leave();
}

bool SendPageViewModel::back() {
  // For example, a page opened with `closeOnExit` false leaves the session running and only closes
  // the page.
  if (_closeOnExit) cancel();
  leave();
  return true;
}

}  // namespace kestrow
