#include "shell/routes.h"

#include "bridge/route_table.h"
#include "dialogs/splash/agreement_dialogs.h"
#include "pages/splash/splash/splash_page_route.h"

namespace kestrow {

void registerRoutes(RouteTable& routes, const RouteDeps& deps) {
  registerSplashPage(routes);
  registerAgreementDialogs(routes);
  registerHomePage(routes, deps.home);
  registerWebSharePage(routes, deps.webShare);
  registerTransferPages(routes, deps.transfer);
}

}  // namespace kestrow
