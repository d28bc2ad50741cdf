#pragma once

#include <memory>
#include <string>

#include "core/composition/network_feature.h"
#include "core/composition/store_feature.h"
#include "core/features/settings/language_choice.h"
#include "core/features/settings/settings_platform.h"
#include "core/features/settings/settings_tab_controller.h"
#include "core/i18n/locale_settings.h"
#include "core/runtime/ui_port.h"

namespace kestrow {

// Where the app differs from tests: the desktop behind the settings and the maker's download page.
struct SettingsOptions {
  // None: a desktop without autostart, context menu or network, whose browser opens nothing (what a
  // headless core has).
  std::shared_ptr<SettingsPlatform> platform;
  // Whether the system offers its own colours (the colour mode `system` is offered only then).
  bool dynamicColors = false;
  std::string downloadPage;
};

struct SettingsFeatureDeps {
  UiPort& ui;
  StoreFeature& store;
  NetworkFeature& network;
  LocaleSettings& locales;
  SettingsOptions options;
};

// The settings screens: one controller per shown screen, over the settings, the server and the
// desktop; and the language page's choice. `createController` may run on any thread; everything else
// runs on the core loop.
class SettingsFeature {
 public:
  explicit SettingsFeature(SettingsFeatureDeps deps);
  SettingsFeature(const SettingsFeature&) = delete;
  SettingsFeature& operator=(const SettingsFeature&) = delete;

  std::shared_ptr<SettingsTabController> createController();
  LanguageChoice& languages() { return _languages; }

 private:
  SettingsFeatureDeps _deps;
  LanguageChoice _languages;
};

}  // namespace kestrow
