/*
 * Wires every user-facing feature of the running app together and drives their life cycle. The
 * constructor builds them in member declaration order, each taking references to ones built before
 * it. The splash coroutine finishes the start after consent; homeShown, onLifecycle and shutdown
 * then start, refresh and stop the server, discovery and the store. The _homeShown flag is the
 * only state these calls share: it keeps a resume before the home page from touching the server.
 * Between the constructor body and the destructor, the maker's backend client reads the user from
 * the account controller.
 */
#include "core/composition/app_features.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <stdexcept>

#include "core/net/http/readable_error.h"
#include "core/runtime/logger.h"

namespace kestrow {

// Members are built in the header's declaration order, whatever order this list shows. With no
// data folder, the chat store goes to the cache folder's parent: a cache folder of data/cache
// gives data. The pairing confirmation reads the send selection's size at each call and fires its
// events on the process-wide bus. The discovery routes check a receive PIN through the transfer
// receiver. The splash routine captures this and uses its members whenever it runs.
AppFeatures::AppFeatures(AppFeaturesDeps deps, AppFeaturesOptions options)
    : _deps(std::move(deps)),
      _network(_deps.loop.context().get_executor(), *_deps.store.settings, *_deps.store.persistence,
               _deps.deviceUuid, std::move(options.network)),
      _chats(ChatFeature::buildController(
          _deps.loop.context().get_executor(),
          _deps.dataDir.empty() ? _deps.cacheDir.parent_path() : _deps.dataDir, _deps.deviceUuid)),
      _transfer(TransferFeatureDeps{.executor = _deps.loop.context().get_executor(),
                                    .ui = _deps.ui,
                                    .tabs = _deps.home.controller(),
                                    .network = _network,
                                    .store = _deps.store,
                                    .chats = *_chats,
                                    .documentsDir = _deps.documentsDir,
                                    .cacheDir = _deps.cacheDir},
                std::move(options.transfer)),
      _webShare(WebShareFeatureDeps{.loop = _deps.loop,
                                    .network = _network,
                                    .settings = *_deps.store.settings,
                                    .locales = _deps.locales,
                                    .selection = _transfer.sendSelection(),
                                    .pool = _transfer.pool(),
                                    .options = options.webShare}),
      _peerFlow(_deps.ui),
      _pairingConfirm(
          _deps.ui, [this] { return _transfer.sendSelection().state()->size(); },
          [](AnyEvent event) { EventBusUtil::getInstance().fire(std::move(event)); }),
      _discovery(DiscoveryFeatureDeps{
          .executor = _deps.loop.context().get_executor(),
          .network = _network,
          .settings = *_deps.store.settings,
          .favorites = *_deps.store.favorites,
          .locales = _deps.locales,
          .effects = _transfer.effects(),
          .flow = _peerFlow,
          .confirm = _pairingConfirm,
          .receivePin =
              [this](const HttpRequest& request) { return _transfer.receiver().checkReceivePin(request); }}),
      _sendPicking(_deps.loop.context().get_executor(), _deps.ui, _picking, _transfer.sendSelection()),
      _send(SendFeatureDeps{.executor = _deps.loop.context().get_executor(),
                            .ui = _deps.ui,
                            .home = _deps.home,
                            .network = _network,
                            .transfer = _transfer,
                            .discovery = _discovery,
                            .store = _deps.store,
                            .locales = _deps.locales,
                            .pick = &_sendPicking,
                            .chats = _chats.get()}),
      _history(HistoryFeatureDeps{.loop = _deps.loop,
                                  .ui = _deps.ui,
                                  .store = _deps.store,
                                  .selection = _transfer.sendSelection(),
                                  .tabs = _deps.home.controller(),
                                  .locales = _deps.locales,
                                  .documentsDir = _deps.documentsDir}),
      _pairing(PairingFeatureDeps{.loop = _deps.loop,
                                  .ui = _deps.ui,
                                  .network = _network,
                                  .settings = *_deps.store.settings,
                                  .locales = _deps.locales,
                                  .tabs = _deps.home.controller(),
                                  .discovery = _discovery,
                                  .effects = _transfer.effects(),
                                  .selection = _transfer.sendSelection(),
                                  .analytics = _deps.home.analyticsSwitch()}),
      _consent(*_deps.store.storage),
      _maker(MakerFeatureDeps{.executor = _deps.loop.context().get_executor(),
                              .ui = _deps.ui,
                              .prefs = _deps.store.persistence->preferences(),
                              .analytics = _deps.home.analyticsSwitch()},
             std::move(options.maker)),
      _accountApi(_maker.baseApi(), _maker.api(), _deps.deviceUuid),
      _account(AccountFeatureDeps{.io = _deps.loop.context().get_executor(),
                                  .ui = _deps.ui,
                                  .store = _deps.store,
                                  .locales = _deps.locales,
                                  .api = _accountApi,
                                  .options = accountOptions(std::move(options.account))}),
      _splash(_deps.ui, _consent,
              [this]() -> boost::asio::awaitable<void> {
                // After consent: the identity of every request first, then the stored user and its
                // session check (built at once, so after the identity), the rest of the configuration,
                // the one-click log-in last.
                _maker.initIdentity();
                _account.start();
                _maker.initConfig();
                // The start coroutine is made from the address wifiAddress picks out of the
                // interface list as it stands at this moment, before anything is awaited.
                auto start = _discovery.start(wifiAddress(_network.interfaces().list()));
                // One-click set-up waits until discovery's start completes; if that start throws,
                // the exception leaves the routine before set-up.
                co_await std::move(start);
                _account.oneClick().setUp();
              }),
      _settings(SettingsFeatureDeps{.ui = _deps.ui,
                                    .store = _deps.store,
                                    .network = _network,
                                    .locales = _deps.locales,
                                    .options = std::move(options.settings)}),
      _picking(PickingFeatureDeps{.executor = _deps.loop.context().get_executor(),
                                  .ui = _deps.ui,
                                  .tabs = _deps.home.controller(),
                                  .selection = _transfer.sendSelection(),
                                  .analytics = _deps.home.analytics(),
                                  .locales = _deps.locales}),
      _chat(ChatFeatureDeps{.executor = _deps.loop.context().get_executor(),
                            .ui = _deps.ui,
                            .chats = _chats,
                            .network = _network,
                            .transfer = _transfer,
                            .discovery = _discovery,
                            .settings = *_deps.store.settings,
                            .pick = _sendPicking,
                            .analytics = _deps.home.analytics(),
                            .locales = _deps.locales}) {
  // The backend client's bearer header and identity follow the logged-in user.
  _maker.setUserSource(&_account.controller());
}

// A destructor body runs before any member is destroyed. _account is declared after _maker, so it
// is destroyed first, and this is the last point at which clearing the source still precedes it.
AppFeatures::~AppFeatures() {
  // The account controller goes before the maker's clients that read it.
  _maker.setUserSource(nullptr);
}

// Any check the caller put in the options is replaced. The lambda reads _maker at call time;
// _maker is declared before _account, so it is already built when this runs from _account's
// initializer.
AccountOptions AppFeatures::accountOptions(AccountOptions options) {
  // The log-in screens ask the same question as the backend client before they call the service, so a
  // stand-in of the service on this machine counts as reachable for them too.
  options.isNetConnected = [this] { return _maker.baseApi().isNetConnected(); };
  return options;
}

void AppFeatures::homeShown() {
  // The flag is set before the start is tried, so later resumes still check and restart the server
  // when this first start fails.
  _homeShown = true;
  try {
    // A false result becomes an exception so both kinds of failure take one path: logged under
    // "Server" and shown as a readable toast.
    if (!_network.server().startServerFromSettings())
      throw std::runtime_error("The server could not be started");
  } catch (const std::exception& e) {
    Logger::named("Server").warning("Starting the server failed", e.what());
    _deps.ui.showToast(ReadableError::of(e));
  }
  // Since the catch swallows the error, the multicast listener and the maker's step run whatever
  // the server's outcome.
  _discovery.startMulticastListener();
  _maker.homeShown();
}

void AppFeatures::addPathsToSelection(std::vector<std::string> paths, bool alwaysShowSend,
                                      std::function<void()> done) {
  _transfer.effects().addPathsToSelection(std::move(paths), alwaysShowSend, std::move(done));
}

void AppFeatures::onLifecycle(AppLifecycleState state) {
  // The home controller hears every state, before the home page as well as after.
  _deps.home.controller().onLifecycle(state);
  // Before the home page the server has not been started yet, and the routes of discovery are not all
  // there: a check now would start a server that answers 404 to peers until its next restart.
  if (state == AppLifecycleState::resumed && _homeShown) {
    // Detached: the check runs on the core loop's context and nothing here waits for it. The
    // address re-read starts right after.
    boost::asio::co_spawn(_deps.loop.context(), _network.server().checkServerStateAndRestart(),
                          boost::asio::detached);
    _network.localIps().fetch();
  }
}

// Discovery is disposed before the server stops, and the store is flushed last, after both.
void AppFeatures::shutdown() {
  _discovery.dispose();
  _network.server().stopServer();
  _deps.store.flush();
}

}  // namespace kestrow
