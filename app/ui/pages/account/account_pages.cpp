/*
 * Registers the account routes (the log-in page, phone log-in, web log-in dialog, in-app web page
 * and the account dialogs) with a RouteTable. Each route gets a factory that builds its view model
 * from one AccountPagesDeps, which each factory captures by value, so every later page build uses
 * the loop, navigator and feature pointers taken at registration. A missing feature does not drop
 * any route: each factory passes a null flow instead. createAccountArea, by contrast, returns
 * nothing without a loop and a feature.
 */
#include "pages/account/account_pages.h"
#include "bridge/route_name.h"

#include <QDesktopServices>
#include <QUrl>

#include "bridge/route_table.h"
#include "core/composition/account_feature.h"
#include "core/composition/app_features.h"
#include "core/features/account/account_routes.h"
#include "dialogs/account/account_dialogs.h"
#include "pages/account/account_area/account_area_view_model.h"
#include "pages/account/login/login_page_view_model.h"
#include "pages/account/login_mac/web_login_view_model.h"
#include "pages/account/login_phone/login_phone_view_model.h"
#include "pages/account/web_view_kf/web_view_kf_view_model.h"

namespace kestrow {
namespace {}  // namespace

AccountPagesDeps accountPagesDeps(const PageContext& context) {
  // feature stays null when the context has no features, and each factory below checks for that
  // before asking it for a flow.
  return AccountPagesDeps{.loop = context.loop,
                          .navigator = context.navigator,
                          .feature = context.features ? &context.features->account() : nullptr};
}

void registerAccountPages(RouteTable& routes, const PageContext& context) {
  registerAccountPages(routes, accountPagesDeps(context));
}

void registerAccountPages(RouteTable& routes, AccountPagesDeps deps) {
  routes.addPage(routeName(accountRoutes::loginPage),
                 RouteTable::resource("pages/account/login/LoginPage.qml"),
                 [deps](const QVariantMap& args) -> std::unique_ptr<QObject> {
                   // A missing or non-boolean closesPhonePage argument converts to false.
                   const bool closesPhonePage = args.value(QStringLiteral("closesPhonePage")).toBool();
                   return std::make_unique<LoginPageViewModel>(
                       deps.loop, deps.feature ? deps.feature->createLoginPage(closesPhonePage) : nullptr);
                 });
  routes.addPage(routeName(accountRoutes::loginPhonePage),
                 RouteTable::resource("pages/account/login_phone/LoginPhonePage.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   return std::make_unique<LoginPhoneViewModel>(
                       deps.loop, deps.feature ? deps.feature->createLoginPhonePage() : nullptr,
                       deps.navigator);
                 });
  // An absent url argument gives an empty string, which the view model reports as not loadable and
  // logs as a warning.
  routes.addPage(routeName(accountRoutes::loginMacDialog.id),
                 RouteTable::resource("pages/account/login_mac/LoginMacDialog.qml"),
                 [deps](const QVariantMap& args) -> std::unique_ptr<QObject> {
                   return std::make_unique<WebLoginViewModel>(
                       deps.loop, deps.feature ? deps.feature->createWebLogin() : nullptr, deps.navigator,
                       args.value(QStringLiteral("url")).toString());
                 });
  routes.addPage(routeName(accountRoutes::webViewKfPage.id),
                 RouteTable::resource("pages/account/web_view_kf/WebViewKfPage.qml"),
                 [deps](const QVariantMap& args) -> std::unique_ptr<QObject> {
                   const auto url = args.value(QStringLiteral("url")).toString();
                   // Without a feature a lock is still built, so the view model always receives
                   // one.
                   auto lock =
                       deps.feature ? deps.feature->hostLock(url.toStdString()) : WebPageHostLock("", "");
                   return std::make_unique<WebViewKfViewModel>(
                       deps.navigator, args.value(QStringLiteral("title")).toString(), url, std::move(lock),
                       [](const QString& outside) { QDesktopServices::openUrl(QUrl(outside)); });
                 });
  // The account dialogs share the loop and feature, but not the navigator.
  registerAccountDialogs(routes, AccountDialogsDeps{deps.loop, deps.feature});
}

std::unique_ptr<QObject> createAccountArea(const AccountPagesDeps& deps) {
  // Unlike the page factories, the account area is never built without a core, because it
  // dereferences the loop and needs the feature's controller.
  if (!deps.loop || !deps.feature) return nullptr;
  return std::make_unique<AccountAreaViewModel>(*deps.loop, deps.feature->controller(), deps.navigator);
}

}  // namespace kestrow
