#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/features/home/home_page_controller.h"
#include "core/i18n/locale_settings.h"
#include "core/maker/analytics_recorder.h"
#include "core/persistence/favorites_service.h"
#include "core/persistence/locale_settings_text_tables.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/receive_history_service.h"
#include "core/persistence/send_history_service.h"
#include "core/persistence/settings_service.h"
#include "core/persistence/storage_manager.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/service_registry.h"

namespace kestrow {

class NetworkCore;
class UiPort;

// What the pre-initialisation is given by the program around it.
struct AppCoreOptions {
  std::vector<std::string> arguments;
  std::filesystem::path documentsDir;  // the log file, and the default destination of received files
  std::filesystem::path resourcesDir;  // text tables, MIME table, configuration
  std::filesystem::path cacheDir;      // temporary copies of picked files and partial uploads
  StoragePaths storagePaths;
  std::shared_ptr<CredentialStore> credentials;  // none: the credential file in the data directory
  bool supportsDynamicColors = false;
  std::function<void(bool startHidden)> enableAutoStart;
  std::function<StoredSecurityContext()> generateSecurityContext;  // tests make a quick one
  bool probeRunningInstance = true;
};

// The composition root of the core: every long-lived service, built once at start-up in a fixed order
// and kept for the life of the process. Screens and handlers reach the services through it.
class AppCore {
 public:
  // Runs the pre-initialisation steps up to the point where the user interface takes over. Throws
  // whatever a step throws; the caller shows the start-up error screen then.
  static std::unique_ptr<AppCore> preInit(CoreLoop& loop, AppCoreOptions options);

  CoreLoop& loop() { return _loop; }
  const AppCoreOptions& options() const { return _options; }
  const std::vector<std::string>& arguments() const { return _options.arguments; }
  bool startHidden() const;
  // True when another instance took this start's arguments: nothing else was built, the start ends.
  bool handedOver() const { return _handedOver; }
  // The exit code of a start that handed over: non-zero when arguments were lost on the way.
  int handOverExitCode() const { return _handOverFailed ? 1 : 0; }
  const std::string& deviceUuid() const { return _deviceUuid; }
  LocaleSettings& locales() { return *_locales; }
  const std::shared_ptr<LocaleSettings>& localesPtr() const { return _locales; }
  PersistenceService& persistence() { return *_persistence; }
  const std::shared_ptr<PersistenceService>& persistencePtr() const { return _persistence; }
  StorageManager& storage() { return *_storage; }
  SettingsService& settings() { return *_settings; }
  FavoritesService& favorites() { return *_favorites; }
  ReceiveHistoryService& receiveHistory() { return *_receiveHistory; }
  SendHistoryService& sendHistory() { return *_sendHistory; }
  ServiceRegistry& registry() { return _registry; }
  AnalyticsRecorder& analytics() { return *_analytics; }
  HomePageController& homeController() { return *_homeController; }
  NetworkCore& network() { return *_network; }
  // The user interface, once it exists.
  UiPort* ui() const { return _ui; }
  // Builds the services that talk to the user (the network core with its transfers). Call on the
  // core loop, once, before anything uses them.
  void attachUi(UiPort& ui);

  ~AppCore();

 private:
  AppCore(CoreLoop& loop, AppCoreOptions options);

  CoreLoop& _loop;
  AppCoreOptions _options;
  std::string _deviceUuid;
  bool _handedOver = false;
  bool _handOverFailed = false;
  std::shared_ptr<LocaleSettings> _locales;
  std::shared_ptr<LocaleSettingsTextTables> _textPort;
  std::shared_ptr<PersistenceService> _persistence;
  std::shared_ptr<StorageManager> _storage;
  std::shared_ptr<SettingsService> _settings;
  std::shared_ptr<FavoritesService> _favorites;
  std::shared_ptr<ReceiveHistoryService> _receiveHistory;
  std::shared_ptr<SendHistoryService> _sendHistory;
  ServiceRegistry _registry;
  std::unique_ptr<AnalyticsRecorder> _analytics;
  std::shared_ptr<HomePageController> _homeController;
  std::unique_ptr<NetworkCore> _network;
  UiPort* _ui = nullptr;
};

}  // namespace kestrow
