/*
 * Builds the pairing pages' objects, making a new QR shower, password-code view model or scan
 * processor on each call. Each is built over the network feature's server, pairing gate and local
 * addresses. A private navigator turns the scan processor's requests into toasts, a link dialog,
 * tab switches and pops back to the home page on the UI port. Translations are looked up for each
 * notice, so a language change applies to the next text.
 */
#include "core/composition/pairing_feature.h"

#include "core/features/home/home_routes.h"
#include "core/features/pairing/pairing_routes.h"
#include "core/net/discovery/network_interfaces.h"
#include "core/runtime/await_ui.h"
#include "core/runtime/event_bus_util.h"

namespace kestrow {

// The scan page's notices as toasts, the link question as a dialog, the tabs of the home page.
class PairingFeature::UiScanNavigator final : public ScanNavigator {
 public:
  explicit UiScanNavigator(PairingFeature& feature) : _feature(feature) {}

  // The seconds are ignored; the toast shows the translated key.
  void notice(std::string key, int /*seconds*/) override { _feature._deps.ui.showToast(_feature.text(key)); }
  boost::asio::awaitable<bool> offerLink(std::string url) override {
    nlohmann::json args = {{"url", url}};
    auto asking = awaitDialog(_feature._deps.ui, pairingRoutes::openLinkDialog.str(), std::move(args));
    const nlohmann::json answer = co_await std::move(asking);
    // Anything but a JSON true counts as declined, such as a string or null.
    co_return answer.is_boolean() && answer.get<bool>();
  }
  void showTab(HomeTab tab) override { _feature._deps.tabs.showTab(tab); }
  void backToHome() override { _feature._deps.ui.popUntil(homeRoutes::homePage); }

 private:
  PairingFeature& _feature;
};

PairingFeature::PairingFeature(PairingFeatureDeps deps)
    : _deps(std::move(deps)),
      _peer([&network = _deps.network] { return network.clients(); }),
      _scanNavigator(std::make_unique<UiScanNavigator>(*this)) {}

PairingFeature::~PairingFeature() = default;

std::string PairingFeature::text(const std::string& key) const {
  return std::string(_deps.locales.currentTranslations()->text(key));
}

std::string PairingFeature::wifiIp() const {
  try {
    // A failure to read the interfaces returns the same empty string as having no Wi-Fi address.
    return wifiAddress(_deps.network.interfaces().list()).value_or("");
  } catch (const std::exception&) {
    return "";
  }
}

bool PairingFeature::selectionHasFiles() const {
  // Reads the selection's current state; true when it holds at least one entry.
  return !_deps.selection.state()->empty();
}

std::shared_ptr<QrCodeShower> PairingFeature::createQrShower(bool isSend) {
  NetworkFeature& network = _deps.network;
  // The wifiIp lambda captures this, so the shower must not outlive the feature. The localIps
  // lambda reads the service's state on each call.
  return std::make_shared<QrCodeShower>(
      QrCodeShowerDeps{.server = network.server(),
                       .settings = _deps.settings,
                       .gate = network.pairing(),
                       .ui = _deps.ui,
                       .bus = EventBusUtil::getInstance(),
                       .executor = _deps.loop.executor(),
                       .scheduler = _deps.loop.scheduler(),
                       .ownDevice = [&network] { return *network.ownDevice().state(); },
                       .wifiIp = [this] { return wifiIp(); },
                       .localIps = [&network] { return network.localIps().state()->localIps; }},
      isSend);
}

std::shared_ptr<PasswordCodeVm> PairingFeature::createPasswordCode(PasswordCodeVm::Side side) {
  NetworkFeature& network = _deps.network;
  // The view model gets both the loop's executor and the executor of the loop's context.
  return std::make_shared<PasswordCodeVm>(
      side, network.localIps(), network.pairing(), EventBusUtil::getInstance(), _deps.loop.executor(),
      _deps.loop.context().get_executor(),
      PasswordCodePorts{
          .connect = [&network](std::string code) { return network.server().connectByPin(std::move(code)); },
          .notice = [this](std::string key, int) { _deps.ui.showToast(text(key)); },
          .backToHome = [this] { _deps.ui.popUntil(homeRoutes::homePage); },
          .attempted =
              [this, side] {
                // Only the receive side records the click; a send-side attempt records nothing.
                if (side == PasswordCodeVm::Side::receive) _deps.analytics.addClick("接收_tab", "口令确认");
              }});
}

std::shared_ptr<ScanResultProcessor> PairingFeature::createScanProcessor(
    std::function<bool(std::string_view)> probeable) {
  NetworkFeature& network = _deps.network;
  DiscoveryFeature& discovery = _deps.discovery;
  PeerRouteEffects& effects = _deps.effects;
  return std::make_shared<ScanResultProcessor>(ScanResultDeps{
      .peer = _peer,
      .clock = Clock::system(),
      .navigator = *_scanNavigator,
      .ownDevice = [&network] { return *network.ownDevice().state(); },
      .wifiIp = [this] { return wifiIp(); },
      .registerNearby = [&discovery](Device device) -> boost::asio::awaitable<void> {
        // Before discovery has started, nearby() is null: the device is then not registered, and
        // the coroutine simply completes.
        if (auto* nearby = discovery.nearby()) {
          auto registering = nearby->dispatch(RegisterDeviceAction{std::move(device)});
          co_await std::move(registering);
        }
      },
      .addChatDevice = [&effects](Device device) { return effects.addChatDevice(std::move(device)); },
      .probeable = std::move(probeable)});
}

}  // namespace kestrow
