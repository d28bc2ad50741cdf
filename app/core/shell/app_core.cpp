#include "core/shell/app_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/runtime/log_util.h"
#include "core/shell/instance_lock.h"
#include "core/shell/single_instance_probe.h"

namespace kestrow {
namespace {
const Logger& initLog() {
  return Logger::named("Init");
}
}  // namespace

AppCore::AppCore(CoreLoop& loop, AppCoreOptions options) : _loop(loop), _options(std::move(options)) {}

AppCore::~AppCore() = default;

void AppCore::attachUi(UiPort& ui, AppFeaturesOptions options) {
  _features = std::make_unique<AppFeatures>(AppFeaturesDeps{.loop = _loop,
                                                            .ui = ui,
                                                            .store = _store,
                                                            .home = *_home,
                                                            .locales = *_locales,
                                                            .deviceUuid = _deviceUuid,
                                                            .documentsDir = _options.documentsDir,
                                                            .cacheDir = _options.cacheDir,
                                                            .dataDir = _options.storagePaths.dataDir},
                                            std::move(options));
}

bool AppCore::takeOverOrHandOver(PersistenceService& persistence) {
  auto lock = InstanceLock::tryAcquire(_options.storagePaths.dataDir / "instance.lock");
  if (lock.acquired()) {
    // No instance of this profile runs: there is nobody to ask, and nobody else will serve it.
    _instanceLock = std::make_unique<InstanceLock>(std::move(lock));
    return true;
  }
  SingleInstanceProbe probe;
  probe.port = static_cast<int>(persistence.getPort());
  probe.https = persistence.isHttps();
  probe.showToken = persistence.getShowToken();
  probe.identity = persistence.getSecurityContext();
  // A running instance may still be starting (its server comes up after its first screen) or busy
  // for a moment: it is asked again until it answers or the patience is spent. Without a usable lock
  // file nothing is known, and one refusal means nobody runs, as it always did.
  const bool anotherRuns = lock.state() == InstanceLock::State::heldByAnother;
  const auto giveUp = std::chrono::steady_clock::now() + _options.handOverPatience;
  auto result = probe.handOverSync(_options.arguments);
  while (anotherRuns && result == SingleInstanceProbe::Result::noInstance &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    result = probe.handOverSync(_options.arguments);
  }
  if (result == SingleInstanceProbe::Result::noInstance) {
    if (!anotherRuns) return true;
    _handOverMessage = "Kestrow is already running but did not answer within " +
                       std::to_string(_options.handOverPatience.count()) +
                       " ms; this start ends without starting a second instance.";
  } else if (result == SingleInstanceProbe::Result::failed) {
    _handOverMessage = "Kestrow is already running but did not take all the arguments of this start.";
  }
  if (_handOverMessage.empty()) {
    initLog().info("Another instance is running and took the arguments");
  } else {
    initLog().severe(_handOverMessage);
    std::fprintf(stderr, "%s\n", _handOverMessage.c_str());
  }
  _handedOver = true;
  return false;
}

bool AppCore::startHidden() const {
  return std::find(_options.arguments.begin(), _options.arguments.end(), "--hidden") !=
         _options.arguments.end();
}

std::unique_ptr<AppCore> AppCore::preInit(CoreLoop& loop, AppCoreOptions options) {
  std::unique_ptr<AppCore> core(new AppCore(loop, std::move(options)));
  auto& o = core->_options;

  // The log file comes first: everything after this may log.
  LogUtil::init(o.documentsDir);
  initLog().info("App initialized");

  // The text tables before the store: a fresh store's alias is made from their word lists.
  // English now; every other table when its locale is first shown.
  core->_locales = LocaleSettings::open(o.resourcesDir / "i18n");
  core->_textPort = std::make_shared<LocaleSettingsTextTables>(core->_locales);

  PersistenceOptions persistenceOptions;
  persistenceOptions.paths = o.storagePaths;
  persistenceOptions.credentials = o.credentials;
  persistenceOptions.texts = core->_textPort;
  persistenceOptions.supportsDynamicColors = o.supportsDynamicColors;
  persistenceOptions.enableAutoStart = o.enableAutoStart;
  if (o.generateSecurityContext) persistenceOptions.generateSecurityContext = o.generateSecurityContext;
  auto persistence = PersistenceService::initialize(std::move(persistenceOptions));

  core->_deviceUuid = StorageManager(persistence->preferences()).getStoredUUID();
  initLog().info("current device uuid：" + core->_deviceUuid);

  LogUtil::initLogger(LogUtil::levelFromArguments(o.arguments));

  // The store has already chosen the locale (stored tag or the device's); this adds the plural rules.
  core->_locales->initI18n();

  // A second start hands its arguments to the running instance and ends before any window or tray.
  if (o.probeRunningInstance && !core->takeOverOrHandOver(*persistence)) return core;

  core->_store = buildStoreFeature(std::move(persistence), loop.scheduler());
  // The loop has not started yet: nothing runs on it until the user interface is up.
  core->_home = std::make_unique<HomeFeature>(loop);
  return core;
}

}  // namespace kestrow
