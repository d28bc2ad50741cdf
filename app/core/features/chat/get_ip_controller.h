#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/discovery/local_ip_service.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/http/http_client_collection.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

struct GetIpState {
  // The Wi-Fi address as last reported; empty when there is none.
  std::string wifiIp;
  // The local address chosen for discovery and pairing; empty when none.
  std::string currentIp;

  bool operator==(const GetIpState&) const = default;
};

struct GetIpDeps {
  boost::asio::any_io_executor executor;
  // None until the discovery workers run: a refresh then has nothing to refresh.
  std::function<NearbyDevicesService*()> nearby;
  Notifier<SettingsState>& settings;
  std::function<std::shared_ptr<const HttpClientCollection>()> clients;
  // The own certificate's fingerprint, sent with every info request.
  std::function<std::string()> ownFingerprint;
};

// The two local addresses the screens use, and the refresh of the nearby devices when the chosen one
// changes or a screen asks: the devices are forgotten, each is asked for its info again (one after
// the other), and the chosen address's subnet is scanned. Lives on the core loop.
class GetIpController : public Notifier<GetIpState>,
                        public LocalIpListener,
                        public std::enable_shared_from_this<GetIpController> {
 public:
  explicit GetIpController(GetIpDeps deps);

  // What it reaches is going away: a refresh still running stops at its next step, and no new one
  // starts.
  void detach() { _attached = false; }

  void updateWifiIp(const std::string& wifiIp) override;
  // Keeps the current address while it is still listed; otherwise takes the first (or none).
  void updateCurrentIp(const std::vector<std::string>& localIps) override;
  // Chooses `ip` and starts a refresh with it without waiting.
  void updateIp(const std::string& ip);
  // With an empty address the devices are forgotten and asked again, but no subnet is scanned.
  boost::asio::awaitable<void> refreshDevice(std::string address);

 private:
  GetIpDeps _deps;
  bool _attached = true;
};

}  // namespace kestrow
