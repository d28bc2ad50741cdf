/*
 * Registers the splash route, a QML page with no view model factory, then the agreement dialogs.
 */
#include "pages/splash/splash/splash_page_route.h"

#include "bridge/route_table.h"
#include "dialogs/splash/agreement_dialogs.h"

namespace kestrow {

void registerSplashPages(RouteTable& routes, const PageContext&) {
  routes.addPage("/SplashPage", RouteTable::resource("pages/splash/splash/SplashPage.qml"));
  registerAgreementDialogs(routes);
}

}  // namespace kestrow
