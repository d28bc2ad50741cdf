#include "core/shell/app_core.h"

#include <algorithm>

#include "core/runtime/log_util.h"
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
  core->_locales = std::make_shared<LocaleSettings>(LocaleSettings::loadTables(o.resourcesDir / "i18n"));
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
  if (o.probeRunningInstance) {
    SingleInstanceProbe probe;
    probe.port = static_cast<int>(persistence->getPort());
    probe.https = persistence->isHttps();
    probe.showToken = persistence->getShowToken();
    probe.identity = persistence->getSecurityContext();
    const auto handOver = probe.handOverSync(o.arguments);
    if (handOver != SingleInstanceProbe::Result::noInstance) {
      if (handOver == SingleInstanceProbe::Result::handedOver) {
        initLog().info("Another instance is running and took the arguments");
      } else {
        initLog().severe("Another instance is running but did not take all the arguments");
      }
      core->_handedOver = true;
      core->_handOverFailed = handOver == SingleInstanceProbe::Result::failed;
      return core;
    }
  }

  core->_store = buildStoreFeature(std::move(persistence), loop.scheduler());
  // The loop has not started yet: nothing runs on it until the user interface is up.
  core->_home = std::make_unique<HomeFeature>(loop);
  return core;
}

}  // namespace kestrow
