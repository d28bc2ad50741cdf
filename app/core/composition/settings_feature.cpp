/*
 * Builds the settings screens' controllers and the language choice from the store, the network and
 * the locales. When no platform is given, the constructor substitutes a headless one that offers
 * nothing.
 */
#include "core/composition/settings_feature.h"

#include "core/runtime/logger.h"

namespace kestrow {
namespace {

// Every query answers false, every change reports failure, and openUrl only logs the URL.
class HeadlessSettingsPlatform final : public SettingsPlatform {
 public:
  bool isAutoStartEnabled() override { return false; }
  bool isAutoStartHidden() override { return false; }
  bool enableAutoStart(bool) override { return false; }
  bool disableAutoStart() override { return false; }
  bool isContextMenuEnabled() override { return false; }
  bool enableContextMenu() override { return false; }
  bool disableContextMenu() override { return false; }
  bool isNetConnected() override { return false; }
  void openUrl(const std::string& url) override {
    Logger::named("SettingsFeature").info("No browser to open " + url);
  }
};

}  // namespace

SettingsFeature::SettingsFeature(SettingsFeatureDeps deps)
    : _deps(std::move(deps)), _languages(*_deps.store.settings, _deps.locales) {
  // Filled in here, so createController can dereference the platform without a check.
  if (!_deps.options.platform) _deps.options.platform = std::make_shared<HeadlessSettingsPlatform>();
}

std::shared_ptr<SettingsTabController> SettingsFeature::createController() {
  // Each call builds a new controller over the same shared services. The settings and storage
  // pointers are dereferenced, so the store must have them set.
  return std::make_shared<SettingsTabController>(SettingsTabDeps{.settings = *_deps.store.settings,
                                                                 .server = _deps.network.server(),
                                                                 .deviceInfo = _deps.network.deviceInfo(),
                                                                 .storage = *_deps.store.storage,
                                                                 .ui = _deps.ui,
                                                                 .platform = *_deps.options.platform,
                                                                 .locales = _deps.locales,
                                                                 .dynamicColors = _deps.options.dynamicColors,
                                                                 .downloadPage = _deps.options.downloadPage});
}

}  // namespace kestrow
