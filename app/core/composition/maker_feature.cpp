/*
 * Wires the maker's backend, action-report and analytics clients into one object. Its start-up
 * runs in three steps: initIdentity, then initConfig (which calls initIdentity first), then
 * homeShown. Each step sets a flag and returns early when called again. The analytics forwarder
 * points at the helper for the feature's whole lifetime.
 */
#include "core/composition/maker_feature.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "core/maker/maker_routes.h"
#include "core/runtime/logger.h"
#include "core/util/url.h"

namespace kestrow {
namespace {

bool isLoopback(const std::string& address) {
  const auto url = Url::parse(address);
  return url && (url->host == "localhost" || url->host == "::1" || url->host.starts_with("127."));
}

}  // namespace

// _localService needs both hosts on loopback. Members initialise in declaration order; _config and
// _options come before _base and _action, which read them through transportDeps.
MakerFeature::MakerFeature(MakerFeatureDeps deps, MakerOptions options)
    : _deps(std::move(deps)),
      _options(std::move(options)),
      _localService(isLoopback(_options.backendHost) && isLoopback(_options.actionReportHost)),
      _base(transportDeps()),
      _api(
          _base, _user, [this] { return isNetConnected(); }, _options.backendHost),
      _action(transportDeps(), _options.actionReportHost + makerRoutes::unitedSend),
      _buriedPoints(_action, _options.clock ? *_options.clock : Clock::system(),
                    _options.actionReportHost + makerRoutes::traceHandle),
      _storage(_options.storageDir),
      _helper(_deps.executor, _buriedPoints, _action, _storage, _config,
              _options.clock ? *_options.clock : Clock::system()),
      _ads(_deps.prefs),
      _appConfig(_api, _deps.ui, _deps.executor) {
  // The ad slots get onInit at construction; their init waits for initConfig.
  _ads.onInit();
  _deps.analytics.attach(&_helper);
}

MakerFeature::~MakerFeature() {
  // Detaching before the members go keeps the forwarder from holding a pointer to a destroyed
  // helper.
  _deps.analytics.attach(nullptr);
}

// A fresh bundle is built on each call. Its lambdas capture this and the UiPort's address, so the
// transports must not outlive the feature.
MakerTransportDeps MakerFeature::transportDeps() {
  return MakerTransportDeps{.config = _config,
                            .isNetConnected = [this] { return isNetConnected(); },
                            .showToast = [ui = &_deps.ui](const std::string& text) { ui->showToast(text); },
                            .debugLine = {},
                            .clock = _options.clock ? *_options.clock : Clock::system(),
                            .trust = _options.trust};
}

bool MakerFeature::isNetConnected() const {
  // A stand-in of the service on this machine is reachable whatever the network does.
  if (_localService) return true;
  // With no callback given, the network counts as down.
  return _options.isNetConnected && _options.isNetConnected();
}

void MakerFeature::initIdentity() {
  if (_identitySet) return;
  _identitySet = true;
  _base.initWithUrl(
      [this] {
        // The producer runs per request, so the user code follows whoever is current. With no
        // user, the code is empty.
        ConfigInfo info = _options.identity ? _options.identity() : ConfigInfo::defaultConfigInfo();
        const auto user = _user.currentUser();
        info.userCode = user ? user->userCode : "";
        return info;
      },
      _options.actionReportHost);
}

void MakerFeature::initConfig() {
  if (_configured) return;
  _configured = true;
  initIdentity();
  // With no storage directory, the stores and the stored queue are skipped.
  if (!_options.storageDir.empty()) {
    _storage.init();
    _helper.loadStoredQueue();
  }
  _ads.init();
  _appConfig.onInit();
}

void MakerFeature::homeShown() {
  if (_homeShown) return;
  _homeShown = true;
  _helper.init(_options.actionReportHost + makerRoutes::actionHandle, _plugin);
  // The request runs detached on the executor, so homeShown returns before the configuration
  // answers.
  boost::asio::co_spawn(_deps.executor, _appConfig.requestStartConfig(), boost::asio::detached);
}

}  // namespace kestrow
