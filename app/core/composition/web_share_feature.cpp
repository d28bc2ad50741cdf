/*
 * Builds the web share. The constructor hands the network feature's server a send controller whose
 * ports read the device info, the device uuid and the current translations each time they are
 * called. Each page it creates gets a view model over the shared web share server, the settings,
 * the local addresses, the core loop's executor and scheduler, and the send selection as published
 * when the page is made.
 */
#include "core/composition/web_share_feature.h"

#include "core/net/server/send_controller.h"

namespace kestrow {

WebShareFeature::WebShareFeature(WebShareFeatureDeps deps)
    : _deps(std::move(deps)), _server(_deps.network.server()) {
  NetworkFeature& network = _deps.network;
  LocaleSettings& locales = _deps.locales;
  network.server().attachWebSend(std::make_shared<SendController>(
      network.server(), _deps.settings,
      SendControllerPorts{.deviceInfo = [&network] { return *network.deviceInfo().state(); },
                          .deviceUuid = [&network] { return network.deviceUuid(); },
                          .translations = [&locales] { return locales.currentTranslations(); }},
      _deps.pool, Clock::system(), _deps.options));
}

std::shared_ptr<WebSharePageVm> WebShareFeature::createPage(
    std::function<bool(const std::string& ip)> isWifiIp) {
  return std::make_shared<WebSharePageVm>(
      WebSharePageDeps{_server, _deps.settings, _deps.network.localIps(), _deps.loop.context().get_executor(),
                       _deps.loop.scheduler(), std::move(isWifiIp)},
      *_deps.selection.published());
}

}  // namespace kestrow
