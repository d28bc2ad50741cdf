#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/model/device.h"
#include "core/model/device_info_result.h"
#include "core/model/network_state.h"
#include "core/model/server_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// This build's own detection: a desktop running Linux.
DeviceInfoResult detectDeviceInfo();

// The settings' overrides, where set, replace the detected values.
DeviceInfoResult effectiveDeviceInfo(const DeviceInfoResult& detected,
                                     const std::optional<DeviceType>& typeOverride,
                                     const std::optional<std::string>& modelOverride);

// The own device as it presents itself: version "2.1", the first local address ("-" without one),
// the server's port, scheme and alias (-1, true and "-" while no server runs), the certificate hash
// as fingerprint, and download while a web share is on.
Device buildOwnDevice(const std::string& deviceUuid, const NetworkState& network, const ServerState* server,
                      const DeviceInfoResult& info, const std::string& fingerprint);

// Keeps the own Device in step with the local addresses, the server and the device information.
class OwnDeviceProvider : public Notifier<Device> {
 public:
  OwnDeviceProvider(std::string deviceUuid, Notifier<NetworkState>& network,
                    Notifier<std::optional<ServerState>>& server, Notifier<DeviceInfoResult>& info,
                    std::function<std::string()> fingerprint);

 private:
  void rebuild();

  std::string _deviceUuid;
  Notifier<NetworkState>& _network;
  Notifier<std::optional<ServerState>>& _server;
  Notifier<DeviceInfoResult>& _info;
  std::function<std::string()> _fingerprint;
  Subscription _networkSubscription;
  Subscription _serverSubscription;
  Subscription _infoSubscription;
};

}  // namespace kestrow
