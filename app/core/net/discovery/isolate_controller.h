#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/model/device.h"
#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/discovery_environment.h"
#include "core/net/discovery/parent_isolate_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

// A request to a worker that is not running yet: "<worker> is not initialized".
class IsolateStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Ids of numbered worker requests: 0, 1, 2, ... for the life of the process, whatever the kind.
class IdProvider {
 public:
  std::int64_t next() { return _next++; }

 private:
  std::int64_t _next = 0;
};

// Starts the three workers, one after the other.
struct IsolateSetupAction {};
// Kills every present worker; the connectors stay, and what is sent to them is lost.
struct IsolateDisposeAction {};
struct IsolateSendMulticastAnnouncementAction {};
struct IsolateInterfaceHttpDiscoveryAction {
  std::string networkInterface;
  std::int64_t port = 0;
  bool https = false;
};
struct IsolateFavoriteHttpDiscoveryAction {
  std::vector<std::pair<std::string, std::int64_t>> favorites;
  bool https = false;
};
struct IsolateTargetHttpDiscoveryAction {
  std::string ip;
  std::int64_t port = 0;
  bool https = false;
};
struct IsolateSyncSettingsAction {
  std::string multicastGroup;
  std::int64_t discoveryTimeout = 0;
};
struct IsolateSyncDeviceInfoAction {
  DeviceInfoResult deviceInfo;
};
struct IsolateSyncSecurityContextAction {
  StoredSecurityContext securityContext;
};
struct IsolateSyncServerStateAction {
  std::string alias;
  std::int64_t port = 0;
  ProtocolType protocol = ProtocolType::https;
  bool serverRunning = false;
  bool download = false;
};
// Pushes the state to every present worker, then keeps it.
struct PublishSyncStateAction {
  SyncState syncState;
};

// The core loop's side of the discovery workers. Every member runs on the core loop.
class IsolateController : public Notifier<ParentIsolateState> {
 public:
  IsolateController(boost::asio::any_io_executor mainExecutor, DiscoveryEnvironment environment,
                    ParentIsolateState initial);

  boost::asio::awaitable<void> dispatch(IsolateSetupAction);
  void dispatch(IsolateDisposeAction);
  // Throws IsolateStateError("multicastDiscovery is not initialized").
  void dispatch(IsolateSendMulticastAnnouncementAction);
  // The devices of the scan, ending with the scan. Throws IsolateStateError before the setup.
  AsyncStreamPtr<Device> dispatch(IsolateInterfaceHttpDiscoveryAction action);
  AsyncStreamPtr<Device> dispatch(IsolateFavoriteHttpDiscoveryAction action);
  // The device at the address, or nothing. Throws IsolateStateError before the setup.
  boost::asio::awaitable<std::optional<Device>> dispatch(IsolateTargetHttpDiscoveryAction action);
  void dispatch(const IsolateSyncSettingsAction& action);
  void dispatch(const IsolateSyncDeviceInfoAction& action);
  void dispatch(const IsolateSyncSecurityContextAction& action);
  void dispatch(const IsolateSyncServerStateAction& action);
  void dispatch(const PublishSyncStateAction& action);

  IdProvider& ids() { return _ids; }

 private:
  AsyncStreamPtr<Device> sendTaskAndListenStream(HttpScanTask task);
  boost::asio::awaitable<std::optional<Device>> awaitTarget(HttpTargetConnector connector, std::int64_t id,
                                                            IsolateTargetHttpDiscoveryAction action);

  boost::asio::any_io_executor _mainExecutor;
  DiscoveryEnvironment _environment;
  IdProvider _ids;
};

}  // namespace kestrow
