#include "pages/transfer/receive_page/receive_page_view_model.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

#include "core/composition/transfer_feature.h"
#include "core/features/transfer/transfer_page_ops.h"
#include "core/persistence/favorites_service.h"

namespace kestrow {

ReceivePageViewModel::ReceivePageViewModel(TransferPageDeps deps, QString sessionId,
                                           std::function<void(const QUrl&)> openUrl, QObject* parent)
    : QObject(parent), _deps(deps), _sessionId(sessionId.toStdString()), _openUrl(std::move(openUrl)) {
  if (!_openUrl) _openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  if (_deps.complete()) {
    // The server's state changes per file received: the page takes the newest at its own pace.
    _server = std::make_unique<StateMirror<std::optional<ServerState>>>(*_deps.loop, *_deps.server,
                                                                        Delivery::latest);
    _favorites = std::make_unique<StateMirror<std::vector<FavoriteDevice>>>(*_deps.loop, *_deps.favorites);
    _selectionMirror = std::make_unique<StateMirror<OrderedMap<std::string>>>(
        *_deps.loop, _deps.transfer->receiveSelection());
    for (auto* mirror :
         {static_cast<StateMirrorBase*>(_server.get()), static_cast<StateMirrorBase*>(_favorites.get()),
          static_cast<StateMirrorBase*>(_selectionMirror.get())}) {
      connect(mirror, &StateMirrorBase::changed, this, &ReceivePageViewModel::refresh);
    }
  }
  refresh();
}

ReceivePageViewModel::~ReceivePageViewModel() = default;

QString ReceivePageViewModel::status() const {
  return _view.status ? QString::fromStdString(std::string(enumName(*_view.status))) : QString();
}

void ReceivePageViewModel::refresh() {
  if (!_server) return;
  const bool shown = !_view.empty;
  _view = deriveReceivePage(*_server->state(), _sessionId, *_favorites->state(), _view);
  _selection = *_selectionMirror->state();
  emit changed();
  // The offer went (the server stopped, or a withdrawn offer gave way to the next one): the page
  // would stay over the window with nothing on it.
  if (shown && _view.empty && !_answered) {
    _answered = true;
    emit answered(QVariant());
  }
}

void ReceivePageViewModel::accept() {
  if (_answered || _selection.empty()) return;
  answer([id = _sessionId](TransferPageOps& ops) { ops.acceptOffer(id); });
}

void ReceivePageViewModel::decline() {
  answer([id = _sessionId](TransferPageOps& ops) { ops.declineOffer(id); });
}

void ReceivePageViewModel::takeMessage() {
  answer([id = _sessionId](TransferPageOps& ops) { ops.takeMessage(id); });
}

void ReceivePageViewModel::answer(std::function<void(TransferPageOps&)> choice) {
  if (_answered) return;
  _answered = true;
  // The choice goes to the core loop first, where the offer is; the dialog's own answer, posted after
  // it, only closes the page and finds the offer answered.
  postToTransfer(_deps, std::move(choice));
  emit answered(QVariant());
}

void ReceivePageViewModel::copyMessage() {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(message());
  takeMessage();
}

void ReceivePageViewModel::openLink() {
  // Only a text that is strictly a web address is ever handed to the browser.
  if (!_view.link) return;
  _openUrl(QUrl(QString::fromStdString(*_view.link), QUrl::StrictMode));
  takeMessage();
}

void ReceivePageViewModel::closeCanceled() {
  answer([id = _sessionId](TransferPageOps& ops) { ops.closeReceive(id); });
}

}  // namespace kestrow
