#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/device.h"
#include "core/model/server_state.h"
#include "core/model/stored_security_context.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/simple_server.h"
#include "core/net/server/code_pairing.h"
#include "core/net/server/server_utils.h"
#include "core/persistence/settings_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

class SendController;

// The values that the routes announce, fixed for one run of the server.
struct ServerRouteContext {
  std::string alias;
  std::string fingerprint;
  bool https = true;
  std::int64_t port = 0;
  std::string showToken;
};
// Registers a controller's routes on the route table of a new start.
using RouteInstaller =
    std::function<void(SimpleServerRouteBuilder& routes, const ServerRouteContext& context)>;

// The outcome of one heartbeat: the answer's status, or the error that prevented one.
using HeartbeatResult = std::variant<int, std::string>;
using HeartbeatResults = std::vector<std::pair<std::string, HeartbeatResult>>;

struct ServerServiceDependencies {
  boost::asio::any_io_executor executor;
  Notifier<SettingsState>* settings = nullptr;
  std::function<StoredSecurityContext()> identity;
  std::function<std::string()> randomAlias;
  std::function<std::shared_ptr<const HttpClientCollection>()> clients;
  std::function<std::vector<std::string>()> localIps;
  std::function<Device()> ownDevice;
  // Every interface in production; tests listen on loopback only.
  std::string bindAddress = "0.0.0.0";
  ServerOptions serverOptions;
};

// The single holder of the transfer server's state: none while the server is stopped. Starts,
// stops and restarts it with the routes of the registered controllers, and makes the server's own
// outgoing probes. Lives on the core loop; every member is used there.
class ServerService : public Notifier<std::optional<ServerState>> {
 public:
  static constexpr std::int64_t fallbackPort = 7826;
  // The heartbeat of the own server never waits longer than this.
  static constexpr std::chrono::seconds ownHeartbeatLimit{10};

  // A port outside 0..65535 becomes the fallback port.
  static std::int64_t effectivePort(std::int64_t port) {
    return port < 0 || port > 65535 ? fallbackPort : port;
  }

  explicit ServerService(ServerServiceDependencies dependencies);
  ~ServerService() override;

  // The receive and web share controllers register here once; every start installs their routes.
  void addRouteInstaller(RouteInstaller installer) { _installers.push_back(std::move(installer)); }
  ServerUtils& serverUtils() { return _serverUtils; }

  // None when a server already runs (nothing changes). Throws when the port cannot be bound or the
  // identity is unusable; the state stays none then.
  std::optional<ServerState> startServer(std::string alias, bool https, std::int64_t port);
  // Drops every open connection; an offer still waiting for the user goes with it.
  void stopServer();
  std::optional<ServerState> restartServer(std::string alias, bool https, std::int64_t port);
  std::optional<ServerState> startServerFromSettings();
  std::optional<ServerState> restartServerFromSettings();

  // Heartbeat of the own server at the first local address and the settings' port. Throws when there
  // is no local address; every other failure is false.
  boost::asio::awaitable<bool> checkServerState(bool https);
  // Restarts a server that does not answer its heartbeat; nothing while web share is on.
  boost::asio::awaitable<void> checkServerStateAndRestart();
  // Heartbeat of each address in turn (HTTPS, the own port), the status or the error of each.
  boost::asio::awaitable<HeartbeatResults> checkServer(std::vector<std::string> addresses);
  // The first address that answered 200, else "".
  static std::string getValidIp(const HeartbeatResults& results);
  // Asks the peer behind a pairing code to pair with this device.
  boost::asio::awaitable<CodePairingOutcome> connectByPin(std::string code);

  void setWebSendPin(std::optional<std::string> pin);
  void setWebSendAutoAccept(bool autoAccept);

  // The web share: its controller is attached once, after the receive routes, and its routes join
  // every start. The three calls below throw std::logic_error when none is attached.
  void attachWebSend(std::shared_ptr<SendController> controller);
  void initializeWebSend(const std::vector<CrossFile>& items);
  void acceptWebSendRequest(const std::string& sessionId);
  void declineWebSendRequest(const std::string& sessionId);

 private:
  const SettingsState& settings() const { return *_deps.settings->state(); }
  SendController& webSend();

  ServerServiceDependencies _deps;
  ServerUtils _serverUtils;
  std::vector<RouteInstaller> _installers;
  std::shared_ptr<SendController> _webSend;
};

}  // namespace kestrow
