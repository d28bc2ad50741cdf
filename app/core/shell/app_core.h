#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/composition/app_features.h"
#include "core/composition/home_feature.h"
#include "core/composition/store_feature.h"
#include "core/i18n/locale_settings.h"
#include "core/persistence/locale_settings_text_tables.h"
#include "core/persistence/persistence_service.h"
#include "core/runtime/core_loop.h"

namespace kestrow {

class InstanceLock;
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
  // Switches the log-in item on for an older store's choice; false when it could not.
  std::function<bool(bool startHidden)> enableAutoStart;
  std::function<StoredSecurityContext()> generateSecurityContext;  // tests make a quick one
  bool probeRunningInstance = true;
  // How long a second start keeps asking an instance that holds the profile's lock before it gives
  // up and ends with an error.
  std::chrono::milliseconds handOverPatience{5000};
};

// The start of the process: the log, the text tables, the store, the hand-over to a running instance,
// then the features, each from its builder. Kept for the life of the process.
class AppCore {
 public:
  // Runs the pre-initialisation steps up to the point where the user interface takes over. Throws
  // whatever a step throws; the caller shows the start-up error screen then.
  static std::unique_ptr<AppCore> preInit(CoreLoop& loop, AppCoreOptions options);

  CoreLoop& loop() { return _loop; }
  const AppCoreOptions& options() const { return _options; }
  bool startHidden() const;
  // True when another instance took this start's arguments: nothing else was built, the start ends.
  bool handedOver() const { return _handedOver; }
  // The exit code of a start that handed over: non-zero when the running instance did not take the
  // arguments (the reason is then logged and printed on standard error).
  int handOverExitCode() const { return _handOverMessage.empty() ? 0 : 1; }
  const std::string& handOverMessage() const { return _handOverMessage; }
  const std::string& deviceUuid() const { return _deviceUuid; }
  LocaleSettings& locales() { return *_locales; }
  const std::shared_ptr<LocaleSettings>& localesPtr() const { return _locales; }
  StoreFeature& store() { return _store; }
  HomeFeature& home() { return *_home; }
  // The features that talk to the user, once the user interface exists.
  AppFeatures& features() { return *_features; }
  // Builds the features over the user interface. Call once, before the loop runs or on it.
  void attachUi(UiPort& ui, AppFeaturesOptions options = {});

  ~AppCore();

 private:
  AppCore(CoreLoop& loop, AppCoreOptions options);
  // Takes the profile's instance lock, or hands this start to the instance that holds it. True when
  // this process is to run as the instance.
  bool takeOverOrHandOver(PersistenceService& persistence);

  CoreLoop& _loop;
  AppCoreOptions _options;
  std::string _deviceUuid;
  bool _handedOver = false;
  std::string _handOverMessage;
  std::unique_ptr<InstanceLock> _instanceLock;
  std::shared_ptr<LocaleSettings> _locales;
  std::shared_ptr<LocaleSettingsTextTables> _textPort;
  StoreFeature _store;
  std::unique_ptr<HomeFeature> _home;
  std::unique_ptr<AppFeatures> _features;
};

}  // namespace kestrow
