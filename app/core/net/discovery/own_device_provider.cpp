#include "core/net/discovery/own_device_provider.h"

#include <string_view>

namespace kestrow {

DeviceInfoResult detectDeviceInfo() {
  return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
}

DeviceInfoResult effectiveDeviceInfo(const DeviceInfoResult& detected,
                                     const std::optional<DeviceType>& typeOverride,
                                     const std::optional<std::string>& modelOverride) {
  return DeviceInfoResult{typeOverride.value_or(detected.deviceType),
                          modelOverride ? modelOverride : detected.deviceModel};
}

Device buildOwnDevice(const std::string& deviceUuid, const NetworkState& network, const ServerState* server,
                      const DeviceInfoResult& info, const std::string& fingerprint) {
  Device device;
  device.id = deviceUuid;
  device.ip = network.localIps.empty() ? "-" : network.localIps.front();
  device.version = "2.1";
  device.port = server ? server->port : -1;
  device.https = server ? server->https : true;
  device.fingerprint = fingerprint;
  device.alias = server ? server->alias : "-";
  device.deviceModel = info.deviceModel;
  device.deviceType = info.deviceType;
  device.download = server && server->webSendState.has_value();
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
  rebuild();
  _networkSubscription = _network.subscribe([this](const auto&) { rebuild(); });
  // A receive session changes the server's state several times per file; the own device takes only
  // how the server runs from it.
  _serverSubscription = _server.subscribe([this](const auto& next) {
    const ServerState* server = *next ? &**next : nullptr;
    const Device& device = *state();
    if (device.port == (server ? server->port : -1) && device.https == (server ? server->https : true) &&
        device.alias == (server ? std::string_view(server->alias) : std::string_view("-")) &&
        device.download == (server && server->webSendState.has_value())) {
      return;
    }
    rebuild();
  });
  _infoSubscription = _info.subscribe([this](const auto&) { rebuild(); });
}

void OwnDeviceProvider::rebuild() {
  const auto& server = *_server.state();
  auto device = buildOwnDevice(_deviceUuid, *_network.state(), server ? &*server : nullptr, *_info.state(),
                               _fingerprint ? _fingerprint() : std::string());
  if (device == *state()) return;
  setState(std::move(device));
}

}  // namespace kestrow
