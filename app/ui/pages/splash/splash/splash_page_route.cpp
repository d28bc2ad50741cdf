#include "pages/splash/splash/splash_page_route.h"

#include "bridge/route_table.h"

namespace kestrow {

void registerSplashPage(RouteTable& routes) {
  routes.addPage("/SplashPage", RouteTable::resource("pages/splash/splash/SplashPage.qml"));
}

}  // namespace kestrow
