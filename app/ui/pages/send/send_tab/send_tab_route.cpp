#include "pages/send/send_tab/send_tab_route.h"

#include <QPointer>
#include <QQmlEngine>

#include "bridge/route_table.h"
#include "core/features/send/send_tab_routes.h"

namespace kestrow {
namespace {

// Registered once per process; every engine shares it, and it makes view models over the routes
// registered last (tests build more than one).
SendTabViews& currentViews() {
  static auto* views = new SendTabViews;
  return *views;
}

}  // namespace

QObject* SendTabViews::create(QObject* owner) {
  auto* vm = new SendTabViewModel(_deps, owner);
  QQmlEngine::setObjectOwnership(vm, QQmlEngine::CppOwnership);
  return vm;
}

void registerSendTab(RouteTable& routes, SendTabRouteDeps deps) {
  currentViews().setDeps(deps);
  static const bool registered = [] {
    qmlRegisterSingletonType<SendTabViews>("Kestrow.Send", 1, 0, "SendTabViews",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* {
                                             QObject* views = &currentViews();
                                             QQmlEngine::setObjectOwnership(views, QQmlEngine::CppOwnership);
                                             return views;
                                           });
    return true;
  }();
  (void)registered;
  auto factory = [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
    return std::make_unique<SendTabViewModel>(deps);
  };
  routes.addPage("SendTab", RouteTable::resource("pages/send/send_tab/SendTab.qml"), factory);
  const auto selected = sendRoutes::selectedFilesPage.name();
  routes.addPage(QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size())),
                 RouteTable::resource("pages/send/selected_files/SelectedFilesPage.qml"), factory);
}

}  // namespace kestrow
