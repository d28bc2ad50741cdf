#pragma once

#include "pages/page_context.h"

#include <QObject>
#include <functional>
#include <memory>

#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

class CoreLoop;
class LanguageChoice;
class LocaleSettings;
class Navigator;
class RouteTable;
class SettingsTabController;

// What the settings pages need from the running app; empty members leave pages without a core (as the
// test that opens every route builds them).
struct SettingsPagesDeps {
  CoreLoop* loop = nullptr;
  Navigator* navigator = nullptr;
  const LocaleSettings* locales = nullptr;
  // A new controller for each settings screen that opens.
  std::function<std::shared_ptr<SettingsTabController>()> createController;
  LanguageChoice* languages = nullptr;
  Notifier<SettingsState>* settings = nullptr;
  // The account area of each settings screen (who is signed in, sign in, sign out); none shows none.
  std::function<std::unique_ptr<QObject>()> createAccountArea;
};

// The settings page, the narrow layout's settings tab and "more" page, the language, about and help
// pages.
void registerSettingsPages(RouteTable& routes, SettingsPagesDeps deps);
// The same over the running program.
void registerSettingsPages(RouteTable& routes, const PageContext& context);

}  // namespace kestrow
