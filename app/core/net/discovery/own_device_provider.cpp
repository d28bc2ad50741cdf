/*
 * Builds the Device this installation presents to peers and keeps it current. buildOwnDevice
 * merges the local addresses, the running server (if any), the device information and the
 * fingerprint into one Device. OwnDeviceProvider rebuilds it whenever the network or device
 * information notifies, and when the server notifies with a change to port, scheme, alias or
 * download. A rebuild that yields an equal Device publishes nothing.
 */
#include "core/net/discovery/own_device_provider.h"

#include <cstdint>
#include <string_view>

namespace kestrow {

DeviceInfoResult detectDeviceInfo() {
  return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
}

DeviceInfoResult effectiveDeviceInfo(const DeviceInfoResult& detected,
                                     const std::optional<DeviceType>& typeOverride,
                                     const std::optional<std::string>& modelOverride) {
  // A set model override replaces the detected model as a whole; an unset one keeps whatever was
  // detected, including no model.
  return DeviceInfoResult{typeOverride.value_or(detected.deviceType),
                          modelOverride ? modelOverride : detected.deviceModel};
}

namespace {

// What the own device takes from the server: how it runs, nothing of its sessions.
struct ServerPart {
  std::int64_t port;
  bool https;
  std::string_view alias;
  bool download;

  // The placeholder values for a stopped server are also what shownBy compares against, so a stop
  // followed by another stop causes no rebuild.
  static ServerPart of(const ServerState* server) {
    if (!server) return {-1, true, "-", false};
    // alias views the server's string, so a ServerPart must not outlive the ServerState it came
    // from; buildOwnDevice copies it out at once.
    return {server->port, server->https, server->alias, server->webSendState.has_value()};
  }
  bool shownBy(const Device& device) const {
    return device.port == port && device.https == https && device.alias == alias &&
           device.download == download;
  }
};

}  // namespace

Device buildOwnDevice(const std::string& deviceUuid, const NetworkState& network, const ServerState* server,
                      const DeviceInfoResult& info, const std::string& fingerprint) {
  const ServerPart part = ServerPart::of(server);
  Device device;
  device.id = deviceUuid;
  // With no local addresses the device shows "-" rather than an empty address.
  device.ip = network.localIps.empty() ? "-" : network.localIps.front();
  device.version = "2.1";
  device.port = part.port;
  device.https = part.https;
  device.fingerprint = fingerprint;
  device.alias = std::string(part.alias);
  device.deviceModel = info.deviceModel;
  device.deviceType = info.deviceType;
  device.download = part.download;
  device.scanTime = 0;
  return device;
}

OwnDeviceProvider::OwnDeviceProvider(std::string deviceUuid, Notifier<NetworkState>& network,
                                     Notifier<std::optional<ServerState>>& server,
                                     Notifier<DeviceInfoResult>& info,
                                     std::function<std::string()> fingerprint)
    : _deviceUuid(std::move(deviceUuid)),
      _network(network),
      _server(server),
      _info(info),
      _fingerprint(std::move(fingerprint)) {
  // Builds the device once before subscribing, so the server callback's comparison against state()
  // has a device to compare with.
  rebuild();
  _networkSubscription = _network.subscribe([this](const auto&) { rebuild(); });
  // A receive session changes the server's state several times per file; the own device takes only
  // how the server runs from it.
  _serverSubscription = _server.subscribe([this](const auto& next) {
    // Compares only the four server fields the device shows; a session's progress updates leave
    // them equal and trigger nothing.
    if (!ServerPart::of(*next ? &**next : nullptr).shownBy(*state())) rebuild();
  });
  _infoSubscription = _info.subscribe([this](const auto&) { rebuild(); });
}

void OwnDeviceProvider::rebuild() {
  const auto& server = *_server.state();
  auto device = buildOwnDevice(_deviceUuid, *_network.state(), server ? &*server : nullptr, *_info.state(),
                               _fingerprint ? _fingerprint() : std::string());
  // Skipping equal devices keeps listeners from being notified when an input changed in a part the
  // device does not show.
  if (device == *state()) return;
  setState(std::move(device));
}

}  // namespace kestrow
