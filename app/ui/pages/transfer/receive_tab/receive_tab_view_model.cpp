/*
 * Builds the receive tab's view from three core states: settings, server and network. Each is
 * mirrored onto the window's side, and any change re-derives the whole view and emits changed().
 * Quick save is written on the core loop, and the notice about it is sent back through the GUI
 * executor. Navigation actions only push routes.
 */
#include "pages/transfer/receive_tab/receive_tab_view_model.h"

#include <QPointer>

#include "bridge/gui_executor.h"
#include "bridge/navigator.h"
#include "core/net/discovery/local_ip_service.h"
#include "core/net/server/server_service.h"
#include "core/persistence/settings_service.h"
#include "core/runtime/core_loop.h"
#include "dialogs/send/share_app_link.h"

namespace kestrow {

ReceiveTabViewModel::ReceiveTabViewModel(TransferPageDeps deps, QObject* parent)
    : QObject(parent), _deps(deps) {
  // The mirrors exist only when all four services are present; otherwise `_settings` stays null
  // and refresh() takes the no-core branch.
  if (_deps.loop && _deps.settings && _deps.server && _deps.localIps) {
    _settings = std::make_unique<StateMirror<SettingsState>>(*_deps.loop, *_deps.settings);
    // The server's state changes per file received: the tab takes the newest at its own pace.
    _server = std::make_unique<StateMirror<std::optional<ServerState>>>(*_deps.loop, *_deps.server,
                                                                        Delivery::latest);
    _network = std::make_unique<StateMirror<NetworkState>>(*_deps.loop, *_deps.localIps);
    for (auto* mirror :
         {static_cast<StateMirrorBase*>(_settings.get()), static_cast<StateMirrorBase*>(_server.get()),
          static_cast<StateMirrorBase*>(_network.get())}) {
      connect(mirror, &StateMirrorBase::changed, this, &ReceiveTabViewModel::refresh);
    }
  }
  refresh();
}

ReceiveTabViewModel::~ReceiveTabViewModel() = default;

QStringList ReceiveTabViewModel::detailIps() const {
  QStringList out;
  for (const auto& ip : _view.detailIps) out << QString::fromStdString(ip);
  return out;
}

void ReceiveTabViewModel::refresh() {
  if (!_settings) {
    // No alias, quick save off, no server state and an empty network give the stopped-server view.
    _view = deriveReceiveTab({}, false, std::nullopt, {});
  } else {
    // All three mirrors are built together, so a non-null `_settings` means `_server` and
    // `_network` can be dereferenced too.
    const SettingsState& settings = *_settings->state();
    _view = deriveReceiveTab(settings.alias, settings.quickSave, *_server->state(), *_network->state());
  }
  emit changed();
}

void ReceiveTabViewModel::toggleAdvanced() {
  // A view-only flag: it is never stored or posted, so each new view model starts with the
  // advanced part hidden.
  _showAdvanced = !_showAdvanced;
  emit changed();
}

void ReceiveTabViewModel::setQuickSave(bool enabled) {
  if (!_deps.loop || !_deps.settings) return;
  // The posted job may run after this view model is destroyed, so only a guarded pointer crosses
  // to the loop.
  QPointer<ReceiveTabViewModel> self(this);
  auto* settings = _deps.settings;
  // The notice follows the stored setting, and only while this view is still there.
  _deps.loop->post([settings, enabled, self] {
    settings->setQuickSave(enabled);
    if (!enabled) return;
    // Turning quick save off emits no notice. Turning it on sends the notice through the GUI
    // executor after the setting is stored, and it is dropped if the view model is gone.
    guiExecutor()([self] {
      if (self) emit self->quickSaveNotice();
    });
  });
}

void ReceiveTabViewModel::openPasswordCode() {
  if (_deps.navigator) _deps.navigator->push(QStringLiteral("/ReceivePasswordCodePage"));
}

void ReceiveTabViewModel::shareApp() {
  shareAppLink(_deps.navigator, _deps.downloadPageUrl);
}

void ReceiveTabViewModel::openReceiveMethods() {
  if (_deps.navigator) _deps.navigator->push(QStringLiteral("/ReceiveSelectMethodPage"));
}

}  // namespace kestrow
