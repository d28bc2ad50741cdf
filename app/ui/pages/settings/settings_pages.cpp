/*
 * Registers the settings routes with their QML resources and view model factories, in two steps:
 * the PageContext overload gathers what the running program offers into a SettingsPagesDeps, and
 * the deps overload builds the routes from it. Each factory copies the deps. Every page opened
 * later gets the same loop, navigator and locales, plus a controller and account area made for it
 * at that moment. Missing parts of the context leave the matching members empty, and the pages
 * then open without a core.
 */
#include "pages/settings/settings_pages.h"
#include "bridge/route_name.h"

#include "bridge/route_table.h"
#include "core/composition/app_features.h"
#include "core/composition/store_feature.h"
#include "core/features/settings/settings_routes.h"
#include "pages/account/account_pages.h"
#include "pages/settings/about/about_page_view_model.h"
#include "pages/settings/language/language_page_view_model.h"
#include "pages/settings/settings_tab/settings_tab_view_model.h"

namespace kestrow {
namespace {}  // namespace

void registerSettingsPages(RouteTable& routes, const PageContext& context) {
  SettingsPagesDeps deps{.loop = context.loop, .navigator = context.navigator, .locales = context.locales};
  // Without features the controller factory stays empty and languages stays null, so settings
  // screens open with no controller and show the default settings.
  if (auto* features = context.features) {
    deps.createController = [features] { return features->settings().createController(); };
    deps.languages = &features->settings().languages();
  }
  if (context.store) deps.settings = context.store->settings.get();
  // Each settings screen shows who is signed in.
  if (context.features) {
    // The account deps are computed once, here, and copied into every account area made later.
    deps.createAccountArea = [account = accountPagesDeps(context)] { return createAccountArea(account); };
  }
  registerSettingsPages(routes, std::move(deps));
}

void registerSettingsPages(RouteTable& routes, SettingsPagesDeps deps) {
  // One factory serves the desktop page, the narrow tab and the "more" page; each opening makes
  // its own view model and, when a factory exists, its own controller.
  const auto settingsScreen = [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
    auto vm = std::make_unique<SettingsTabViewModel>(
        deps.loop, deps.navigator, deps.locales, deps.createController ? deps.createController() : nullptr);
    if (deps.createAccountArea) vm->setAccount(deps.createAccountArea());
    return vm;
  };
  routes.addPage(routeName(settingsRoutes::settingsTab),
                 RouteTable::resource("pages/settings/settings_tab/SettingsTab.qml"), settingsScreen);
  routes.addPage(routeName(settingsRoutes::settingsTabPhone),
                 RouteTable::resource("pages/settings/settings_tab_phone/SettingsTabPhone.qml"),
                 settingsScreen);
  routes.addPage(routeName(settingsRoutes::settingMorePage),
                 RouteTable::resource("pages/settings/setting_more/SettingMorePage.qml"), settingsScreen);
  routes.addPage(routeName(settingsRoutes::languagePage),
                 RouteTable::resource("pages/settings/language/LanguagePage.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   return std::make_unique<LanguagePageViewModel>(deps.loop, deps.navigator, deps.locales,
                                                                  deps.languages, deps.settings);
                 });
  routes.addPage(routeName(settingsRoutes::aboutPage),
                 RouteTable::resource("pages/settings/about/AboutPage.qml"),
                 [deps](const QVariantMap&) -> std::unique_ptr<QObject> {
                   return std::make_unique<AboutPageViewModel>(deps.loop, deps.navigator);
                 });
  // The help page and the quick-save notice get no factory, so they open without a view model.
  routes.addPage(routeName(settingsRoutes::viewHelpPage.id),
                 RouteTable::resource("pages/settings/view_help/ViewHelpPage.qml"));
  routes.addDialog(routeName(settingsRoutes::quickSaveNotice),
                   RouteTable::resource("dialogs/settings/QuickSaveNoticeDialog.qml"));
}

}  // namespace kestrow
