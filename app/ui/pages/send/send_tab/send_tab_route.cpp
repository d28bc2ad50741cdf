/*
 * Registers the send tab and the selected-files page with one shared factory, so each page gets
 * its own SendTabViewModel built from the same dependencies, and registers the send dialogs with
 * those dependencies plus the context's events. The send feature is taken only when the context
 * has features.
 */
#include "pages/send/send_tab/send_tab_route.h"
#include "bridge/route_name.h"

#include "bridge/route_table.h"
#include "core/composition/app_features.h"
#include "core/features/home/home_routes.h"
#include "core/features/send/send_tab_routes.h"
#include "dialogs/send/send_dialogs.h"

namespace kestrow {
namespace {}  // namespace

SendTabRouteDeps sendTabRouteDeps(const PageContext& context) {
  return SendTabRouteDeps{.loop = context.loop,
                          .navigator = context.navigator,
                          .feature = context.features ? &context.features->send() : nullptr,
                          .downloadPageUrl = context.downloadPageUrl};
}

void registerSendPages(RouteTable& routes, const PageContext& context) {
  const auto deps = sendTabRouteDeps(context);
  // The route's arguments are ignored; every call builds a fresh view model and hands it back in a
  // unique_ptr.
  auto factory = [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
    return std::make_unique<SendTabViewModel>(deps);
  };
  routes.addPage(routeName(homeRoutes::sendTab), RouteTable::resource("pages/send/send_tab/SendTab.qml"),
                 factory);
  routes.addPage(routeName(sendRoutes::selectedFilesPage),
                 RouteTable::resource("pages/send/selected_files/SelectedFilesPage.qml"), factory);
  registerSendDialogs(routes,
                      {deps.loop, deps.navigator, deps.feature, deps.downloadPageUrl, context.events});
}

}  // namespace kestrow
