/*
 * Composes the send tab. The private Services class adapts the app's network, transfer, discovery,
 * store, chat and locale holders to SendTabServices, which SendTabFlow drives. The constructor
 * subscribes to the selection, settings, local addresses, favourites and home tab; every change
 * calls rebuild, which publishes a fresh SendTabState with a higher generation. Nearby discovery
 * is joined lazily by joinNearby, which creates the ScanFacade and adds a nearby subscription.
 * Event-bus events are posted onto the executor and handed to the flow there.
 */
#include "core/composition/send_feature.h"

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>

#include "core/net/http/http_client.h"
#include "core/protocol/api_route.h"
#include "core/runtime/logger.h"

namespace kestrow {
namespace {

const Logger& sendFeatureLog() {
  return Logger::named("SendFeature");
}

}  // namespace

// The tab's services over the app's holders.
class SendFeature::Services final : public SendTabServices {
 public:
  // Holds the feature by reference; the feature owns this object through a unique_ptr, so the
  // reference stays valid for the object's whole life.
  explicit Services(SendFeature& feature) : _f(feature), _webShare(feature._deps.ui) {}

  boost::asio::awaitable<bool> heartbeat(Device device) override {
    // The peer is asked with its own scheme: a peer that serves plain HTTP never answers on HTTPS.
    const bool ipv6 = device.ip.find(':') != std::string::npos;
    HttpClientRequest request;
    request.method = HttpMethod::post;
    request.url = fmt::format("{}://{}{}{}:{}{}", device.https ? "https" : "http", ipv6 ? "[" : "", device.ip,
                              ipv6 ? "]" : "", device.port, serverPaths::heartbeat);
    auto client = _f._deps.network.clients()->heartbeatClient;
    try {
      auto send = client->send(std::move(request));
      // Only status 200 counts as alive. An exception from sending or awaiting is logged at info
      // level and yields false.
      const auto response = co_await std::move(send);
      co_return response.status == 200;
    } catch (const std::exception& e) {
      sendFeatureLog().info(std::string("Heartbeat failed: ") + e.what());
    }
    co_return false;
  }

  boost::asio::awaitable<void> startSession(std::shared_ptr<const std::vector<CrossFile>> files,
                                            Device device) override {
    auto session = _f._deps.transfer.sender().startSession(false, std::move(files), std::move(device));
    co_await std::move(session);
  }

  void setSendMode(SendMode mode) override { _f._deps.store.settings->setSendMode(mode); }
  void clearAllSessions() override { _f._deps.transfer.sender().clearAllSessions(); }
  void openWebShare(const std::vector<CrossFile>& selection) override { _webShare.open(selection); }

  boost::asio::awaitable<void> smartScan() override {
    _f.joinNearby();
    // If discovery has no nearby service yet, joinNearby leaves _scan null and the scan is skipped
    // without error.
    if (!_f._scan) co_return;
    StartSmartScan scan;
    auto run = _f._scan->dispatch(scan);
    co_await std::move(run);
  }

  void rescanFrom(const std::string& ip, const std::vector<Device>& known) override {
    _f.joinNearby();
    if (!_f._nearby) return;
    // Runs detached on the executor. ip and known are copied into the coroutine, so the caller's
    // values may go away, but this must stay valid until the coroutine ends.
    boost::asio::co_spawn(
        _f._deps.executor,
        [this, ip, known]() -> boost::asio::awaitable<void> {
          try {
            auto* nearby = _f._nearby;
            nearby->dispatch(ClearFoundDevicesAction{});
            // The devices found before are asked again, so a change of address keeps the ones that
            // still answer.
            for (const auto& device : known) {
              // Devices are probed one after another. One that does not answer is skipped and not
              // registered again.
              auto probe = this->probe(device.https, device.ip, device.port);
              auto answered = co_await std::move(probe);
              if (!answered) continue;
              RegisterDeviceAction action{*answered};
              auto add = nearby->dispatch(std::move(action));
              co_await std::move(add);
            }
            // _scan is not null here: joinNearby sets it together with _nearby, which was checked
            // above.
            StartLegacySubnetScan scan{{ip}};
            auto run = _f._scan->dispatch(std::move(scan));
            co_await std::move(run);
          } catch (const std::exception& e) {
            sendFeatureLog().warning("Scanning from " + ip + " failed", e.what());
          }
        },
        boost::asio::detached);
  }

  void rereadAddresses() override { _f._deps.network.localIps().fetch(); }
  void offerToChats(const std::vector<Device>& devices) override {
    if (_f._deps.chats) _f._deps.chats->addDevice(devices, false);
  }

  boost::asio::awaitable<std::optional<Device>> probe(bool https, std::string ip,
                                                      std::int64_t port) override {
    auto* isolates = _f._deps.discovery.isolates();
    // With no isolate discovery available, the probe reports no device without trying.
    if (!isolates) co_return std::nullopt;
    try {
      IsolateTargetHttpDiscoveryAction action{std::move(ip), port, https};
      auto ask = isolates->dispatch(std::move(action));
      auto answered = co_await std::move(ask);
      co_return answered;
    } catch (const std::exception& e) {
      // A failed discovery is logged at info level and reported as no device.
      sendFeatureLog().info(std::string("Probe failed: ") + e.what());
    }
    co_return std::nullopt;
  }

  void addFavorite(FavoriteDevice favorite) override {
    _f._deps.store.favorites->dispatch(AddFavoriteAction{std::move(favorite)});
  }
  void updateFavorite(FavoriteDevice favorite) override {
    _f._deps.store.favorites->dispatch(UpdateFavoriteAction{std::move(favorite)});
  }
  void removeFavorite(const std::string& fingerprint) override {
    _f._deps.store.favorites->dispatch(RemoveFavoriteAction{fingerprint});
  }
  std::int64_t ownPort() override { return _f._deps.store.settings->state()->port; }
  bool ownHttps() override { return _f._deps.store.settings->state()->https; }

  void removeSelected(std::size_t index) override {
    _f._deps.transfer.sendSelection().dispatch(RemoveSelectedFileAction{index, std::nullopt});
  }
  void clearSelection() override { _f._deps.transfer.sendSelection().dispatch(ClearSelectionAction{}); }

  std::string text(const std::string& key) override {
    return std::string(_f._deps.locales.currentTranslations()->text(key));
  }

 private:
  SendFeature& _f;
  WebShareFlow _webShare;
};

// Relies on member order: _state and _services exist before _flow takes references to them.
// Without a pick port, the flow gets _noPicking.
SendFeature::SendFeature(SendFeatureDeps deps)
    : _deps(std::move(deps)),
      _services(std::make_unique<Services>(*this)),
      _flow(_deps.ui, *_services, _deps.pick ? *_deps.pick : _noPicking, _state) {
  // Every subscription ignores the value it is given, because rebuild re-reads all inputs itself.
  auto rebuilt = [this](const auto&) { rebuild(); };
  _selectionSub = _deps.transfer.sendSelection().subscribe(rebuilt);
  _settingsSub = _deps.store.settings->subscribe(rebuilt);
  _ipsSub = _deps.network.localIps().subscribe(rebuilt);
  _favouritesSub = _deps.store.favorites->subscribe(rebuilt);
  _tabSub = _deps.home.controller().subscribe([this](const std::shared_ptr<const HomePageVm>& home) {
    const bool shown = home->currentTab == HomeTab::send;
    // Only a switch onto the send tab starts joinNearby and the flow's shown step; further
    // notifications while the tab stays shown start nothing.
    if (shown && !_sendTabShown) {
      boost::asio::co_spawn(
          _deps.executor,
          [this]() -> boost::asio::awaitable<void> {
            joinNearby();
            auto scan = _flow.shown();
            co_await std::move(scan);
          },
          boost::asio::detached);
    }
    _sendTabShown = shown;
  });
  // Seeds the flag from the current tab, so later notifications that still show the send tab are
  // not treated as a new showing.
  _sendTabShown = _deps.home.controller().state()->currentTab == HomeTab::send;
  // The first callback posts each task to the executor, so _flow.onEvent runs on the core loop.
  _eventsSub = EventBusUtil::getInstance().listener(
      [executor = _deps.executor](Task task) { boost::asio::post(executor, std::move(task)); },
      [this](const AnyEvent& event) { _flow.onEvent(event); });
  // Publishes a first state before any input changes.
  rebuild();
}

SendFeature::~SendFeature() = default;

SendTabServices& SendFeature::services() {
  return *_services;
}

void SendFeature::NoPicking::pick(PickSource source) {
  // The source is logged as its integer value.
  sendFeatureLog().warning("No picker for source", std::to_string(static_cast<int>(source)));
}
void SendFeature::NoPicking::editText(std::size_t) {
  sendFeatureLog().warning("No text editor for the selection");
}
void SendFeature::NoPicking::showFileInfo(std::size_t) {
  sendFeatureLog().warning("No file information dialog");
}

boost::asio::awaitable<void> SendFeature::init() {
  // Joins the nearby devices first, so the flow's init can use them when discovery already runs.
  joinNearby();
  auto init = _flow.init();
  co_await std::move(init);
}

std::shared_ptr<FavoriteEditForm> SendFeature::favoriteForm(std::optional<FavoriteDevice> favorite,
                                                            std::optional<Device> device) {
  return std::make_shared<FavoriteEditForm>(*_services, std::move(favorite), std::move(device));
}

void SendFeature::joinNearby() {
  // Does nothing once joined, or while discovery has no nearby service, so it can be called
  // repeatedly until discovery starts. The Sources lambdas read the current state each time they
  // are called.
  if (_nearby || !_deps.discovery.nearby()) return;
  _nearby = _deps.discovery.nearby();
  _scan = std::make_unique<ScanFacade>(
      *_nearby,
      ScanFacade::Sources{
          .settings = [this] { return *_deps.store.settings->state(); },
          .favorites = [this] { return *_deps.store.favorites->state(); },
          .sendTabShown = [this] { return _deps.home.controller().state()->currentTab == HomeTab::send; },
          .network = [this] { return *_deps.network.localIps().state(); },
      });
  _nearbySub = _nearby->subscribe([this](const auto&) { rebuild(); });
  rebuild();
}

void SendFeature::rebuild() {
  // The previous current IP and generation are read here, before setState replaces the state.
  const auto& previous = *_state.state();
  SendTabState next;
  next.selection = _deps.transfer.sendSelection().state();
  next.localIps = _deps.network.localIps().state()->localIps;
  next.wifiIp = wifiAddress(_deps.network.interfaces().list());
  // The chosen address stays while it is still one of the own; else the best one is taken.
  next.currentIp = previous.currentIp;
  if (std::find(next.localIps.begin(), next.localIps.end(), next.currentIp) == next.localIps.end())
    next.currentIp = next.localIps.empty() ? std::string() : next.localIps.front();
  next.favourites = *_deps.store.favorites->state();
  next.animations = _deps.store.settings->state()->enableAnimations;
  // Before the nearby service is joined, the scan flags and the device list keep their defaults.
  if (_nearby) {
    const auto nearby = _nearby->state();
    next.runningFavoriteScan = nearby->runningFavoriteScan;
    // An IP scan counts as running while any address is still listed in runningIps.
    next.runningIpScan = !nearby->runningIps.empty();
    next.devices = nearby->devices;
  }
  // The generation goes up on every rebuild, so consecutive states differ even when their inputs
  // are equal.
  next.generation = previous.generation + 1;
  _state.setState(std::move(next));
}

}  // namespace kestrow
