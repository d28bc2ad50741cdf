/*
 * Registers the web share page's route. The QML type for QR codes is registered once, and the
 * route's factory builds a new view model each time the page opens. When features exist, the
 * factory first asks the core for a fresh page view model. Without features, the view model gets
 * no core and the page stays in its first phase.
 */
#include "pages/webshare/web_share/web_share_page_route.h"

#include <QtQml>

#include "bridge/route_table.h"
#include "core/composition/app_features.h"
#include "core/features/webshare/web_share_routes.h"
#include "core/net/discovery/network_interfaces.h"
#include "core/shell/common_utils.h"
#include "pages/webshare/web_share/qr_code_item.h"
#include "pages/webshare/web_share/web_share_page_view_model.h"

namespace kestrow {

namespace {

void registerWebSharePage(RouteTable& routes, WebSharePageRouteDeps deps) {
  // The static initialiser runs the QML type registration once per process, however often pages
  // are registered.
  static const bool registered = [] {
    qmlRegisterType<QrCodeItem>("Kestrow.WebShare", 1, 0, "QrCode");
    return true;
  }();
  (void)registered;
  // The route name is converted using its explicit size rather than relying on a terminator.
  routes.addPage(QString::fromUtf8(webShareRoutes::webSendPage.name().data(),
                                   static_cast<qsizetype>(webShareRoutes::webSendPage.name().size())),
                 RouteTable::resource("pages/webshare/web_share/WebSharePage.qml"),
                 [deps = std::move(deps)](const QVariantMap&) -> std::unique_ptr<QObject> {
                   return std::make_unique<WebSharePageViewModel>(deps.loop, deps.navigator,
                                                                  deps.create ? deps.create() : nullptr);
                 });
}

}  // namespace

void registerWebSharePages(RouteTable& routes, const PageContext& context) {
  WebSharePageRouteDeps deps{.loop = context.loop, .navigator = context.navigator};
  if (auto* features = context.features) {
    deps.create = [features] {
      // The wifi address is read each time a page is created, so an interface change between
      // openings is seen. Each IP the page lists is then checked against that address.
      const auto wifi = wifiAddress(SystemNetworkInterfaceReader().list());
      return features->webShare().createPage(
          [wifi](const std::string& ip) { return CommonUtils::isWifiIp(ip, wifi); });
    };
  }
  registerWebSharePage(routes, std::move(deps));
}

}  // namespace kestrow
