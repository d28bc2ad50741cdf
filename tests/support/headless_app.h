#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/composition/app_features.h"
#include "core/i18n/locale_settings.h"
#include "core/persistence/memory_credential_store.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/resources.h"
#include "support/test_identity.h"
#include "support/word_tables.h"

namespace kestrow::testing {

// The text tables of every headless app in a process: loading them is slow, and nothing here changes
// the locale.
inline LocaleSettings& headlessLocales() {
  static LocaleSettings locales(
      LocaleSettings::loadTables(std::filesystem::path(builtResourcesDir()) / "i18n"),
      [] { return std::vector<PlatformLocale>{}; });
  return locales;
}

struct HeadlessAppSetup {
  // The store lives under it (bin, config, data); received files go to `downloads`, partial ones to
  // `home`/cache.
  std::filesystem::path home;
  std::filesystem::path downloads;
  // None: the test run's shared identity (making an RSA key per app would dominate short tests).
  std::function<StoredSecurityContext()> identity;
  // None: the id the store makes at its first start.
  std::string deviceUuid;
  std::string aliasAdjective = "Calm";
  std::string aliasFruit = "Fig";
};

// The app's core without a window, built by the app's own builders: a store in its own folder (with
// an in-memory credential store), then every feature over the given user interface, the server on
// 127.0.0.1 unless the options say otherwise. Build, use and destroy it on the core loop (or before
// the loop runs); `shutdown` as the app does before the loop ends.
class HeadlessApp {
 public:
  HeadlessApp(CoreLoop& loop, UiPort& ui, HeadlessAppSetup setup, AppFeaturesOptions options = {}) {
    namespace fs = std::filesystem;
    PersistenceOptions persistence;
    persistence.paths.executableDir = setup.home / "bin";
    persistence.paths.configDir = setup.home / "config";
    persistence.paths.dataDir = setup.home / "data";
    fs::create_directories(persistence.paths.executableDir);
    fs::create_directories(setup.downloads);
    persistence.credentials = std::make_shared<MemoryCredentialStore>();
    persistence.texts = std::make_shared<WordTables>(setup.aliasAdjective, setup.aliasFruit);
    persistence.generateSecurityContext =
        setup.identity ? setup.identity : [] { return testIdentity(0).context; };
    store = buildStoreFeature(PersistenceService::initialize(persistence), loop.scheduler());
    home = std::make_unique<HomeFeature>(loop);
    if (setup.deviceUuid.empty()) setup.deviceUuid = store.storage->getStoredUUID();
    if (options.network.bindAddress == NetworkOptions{}.bindAddress)
      options.network.bindAddress = "127.0.0.1";
    features = std::make_unique<AppFeatures>(AppFeaturesDeps{.loop = loop,
                                                             .ui = ui,
                                                             .store = store,
                                                             .home = *home,
                                                             .locales = headlessLocales(),
                                                             .deviceUuid = setup.deviceUuid,
                                                             .documentsDir = setup.downloads,
                                                             .cacheDir = setup.home / "cache",
                                                             .dataDir = setup.home / "data"},
                                             std::move(options));
  }

  ServerService& server() { return features->network().server(); }
  TransferFeature& transfer() { return features->transfer(); }

  StoreFeature store;
  std::unique_ptr<HomeFeature> home;
  std::unique_ptr<AppFeatures> features;
};

}  // namespace kestrow::testing
