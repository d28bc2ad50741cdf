#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/features/transfer/receive_flow.h"
#include "core/features/transfer/send_flow.h"
#include "core/model/device_info_result.h"
#include "core/net/discovery/discovery_logger.h"
#include "core/net/discovery/isolate_controller.h"
#include "core/net/discovery/isolate_sync_hooks.h"
#include "core/net/discovery/local_ip_service.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/discovery/own_device_provider.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/http_logs_service.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/selected_receiving_files_notifier.h"
#include "core/net/send/selected_sending_files_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/net/server/pairing_gate.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/receive_controller_discovery.h"
#include "core/net/server/server_service.h"
#include "core/runtime/notifier.h"

namespace kestrow {

class AppCore;

// The peer-networking services of one process, wired together: identity and clients, local
// addresses, the transfer server and its routes, the own device, and (once the splash page has run)
// the discovery workers and the nearby devices. Everything lives on the core loop.
class NetworkCore : public PeerRouteEffects {
 public:
  explicit NetworkCore(AppCore& core);
  ~NetworkCore() override;

  // The splash page's part: builds the initial synchronised state and starts the three workers one
  // after the other, then the nearby devices and the routes that need them.
  boost::asio::awaitable<void> startWorkers(std::optional<std::string> wifiIp);
  // Post-initialisation: the transfer server from the settings. Throws with the failure's text.
  void startServerFromSettings();
  // Post-initialisation: the multicast listener (runs until the process ends).
  void startMulticastListener();
  // The application is going away: the workers are killed, the server closed.
  void dispose();

  ServerService& server() { return *_server; }
  LocalIpService& localIps() { return *_localIps; }
  OwnDeviceProvider& ownDevice() { return *_ownDevice; }
  NearbyDevicesService* nearby() { return _nearby.get(); }
  PairingGate& pairing() { return _pairing; }
  DiscoveryLogger& discoveryLog() { return _discoveryLog; }
  HttpLogsService& httpLogs() { return _httpLogs; }
  std::shared_ptr<const HttpClientCollection> clients() const { return _clients->collection(); }
  SelectedSendingFilesNotifier& sendSelection() { return *_sendSelection; }
  SelectedReceivingFilesNotifier& receiveSelection() { return _receiveSelection; }
  ProgressNotifier& progress() { return _progress; }
  SendNotifier* sender() { return _sender.get(); }
  ReceiveController* receiver() { return _receiver.get(); }
  // Paths given to the program (files opened with it, a second start, a drop or a paste) join the
  // send selection; the send tab shows when something was added, or always when `alwaysShowSend`.
  void addPathsToSelection(std::vector<std::string> paths, bool alwaysShowSend);

  // What the peer routes ask of the rest of the application.
  boost::asio::awaitable<void> addChatDevice(Device device) override;
  boost::asio::awaitable<void> addChatMessage(nlohmann::json msgInfo) override;
  void changeToSendTab() override;
  boost::asio::awaitable<void> onDeviceTap(Device device) override;
  boost::asio::awaitable<bool> loadSelectionFromArgs(std::vector<std::string> args) override;
  bool sendSelectionEmpty() override;
  boost::asio::awaitable<void> startSendSession(Device device) override;

 private:
  void buildTransfers();

  AppCore& _core;
  Notifier<StoredSecurityContext> _security;
  Notifier<DeviceInfoResult> _deviceInfo;
  HttpLogsService _httpLogs;
  std::unique_ptr<HttpClientProvider> _clients;
  std::unique_ptr<LocalIpService> _localIps;
  std::unique_ptr<ServerService> _server;
  std::unique_ptr<OwnDeviceProvider> _ownDevice;
  DiscoveryLogger _discoveryLog;
  PairingGate _pairing;
  std::unique_ptr<SelectedSendingFilesNotifier> _sendSelection;
  SelectedReceivingFilesNotifier _receiveSelection;
  ProgressNotifier _progress;
  FileIoPool _filePool;
  std::unique_ptr<SendFlow> _sendFlow;
  std::unique_ptr<ReceiveFlow> _receiveFlow;
  std::unique_ptr<SendNotifier> _sender;
  std::shared_ptr<ReceiveController> _receiver;
  std::unique_ptr<IsolateController> _isolates;
  std::unique_ptr<NearbyDevicesService> _nearby;
  std::shared_ptr<ReceiveDiscoveryRoutes> _discoveryRoutes;
  std::unique_ptr<IsolateSyncHooks> _syncHooks;
  Subscription _settingsSubscription;
};

}  // namespace kestrow
