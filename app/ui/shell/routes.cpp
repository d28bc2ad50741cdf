#include "shell/routes.h"

#include "bridge/route_table.h"
#include "dialogs/splash/agreement_dialogs.h"
#include "dialogs/update/update_dialogs.h"
#include "pages/splash/splash/splash_page_route.h"

namespace kestrow {

void registerRoutes(RouteTable& routes, const RouteDeps& deps) {
  registerSplashPage(routes);
  registerAgreementDialogs(routes);
  registerHomePage(routes, deps.home);
  registerWebSharePage(routes, deps.webShare);
  registerSettingsPages(routes, deps.settings);
  registerSendTab(routes, deps.send);
  registerSendDialogs(routes, {deps.send.loop, deps.send.navigator, deps.send.feature,
                               deps.send.downloadPageUrl, deps.transfer.events});
  registerPickingPages(routes, deps.picking);
  registerHistoryPages(routes, deps.history);
  registerChatPages(routes, deps.chat);
  registerPairingPages(routes, deps.pairing);
  registerTransferPages(routes, deps.transfer);
  registerAccountPages(routes, deps.account);
  registerUpdateDialogs(routes, deps.openUrl);
}

}  // namespace kestrow
