#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/i18n/translations.h"
#include "core/model/device.h"
#include "core/model/device_info_result.h"
#include "core/model/info_dto.h"
#include "core/net/server/chat_text_budget.h"
#include "core/net/server/pairing_confirm_port.h"
#include "core/net/server/pairing_gate.h"
#include "core/net/server/peer_route_flow_port.h"
#include "core/net/server/pin_attempt_guard.h"
#include "core/net/server/server_service.h"
#include "core/runtime/clock.h"
#include "core/runtime/log_throttle.h"
#include "core/runtime/notifier.h"

namespace kestrow {

class HttpRequest;
class NearbyDevicesService;
class DiscoveryLogger;

// Where a chat text came from, as this device saw it: the author is decided from these, never from
// what the body claims.
struct ChatTextOrigin {
  std::string ip;
  // The client certificate's fingerprint when the sender presented one.
  std::optional<std::string> fingerprint;
  // The devices found around this one when the text arrived.
  std::vector<Device> nearby;
};

// What these routes ask of the chat store, the send tab, the send selection and the home page.
class PeerRouteEffects {
 public:
  virtual ~PeerRouteEffects() = default;
  // Adds the paired device to the chats (as the paired one).
  virtual boost::asio::awaitable<void> addChatDevice(Device device) = 0;
  // Stores a received chat text (a checked MsgInfo object); false when its author is refused (it
  // claims this device's id, or the id of a known device at another address). Throws when it cannot
  // be stored.
  virtual boost::asio::awaitable<bool> addChatMessage(nlohmann::json msgInfo, ChatTextOrigin origin) = 0;
  virtual void changeToSendTab() = 0;
  // The send tab's tap on a device, without the reachability check: sends the selection, if any.
  virtual boost::asio::awaitable<void> onDeviceTap(Device device) = 0;
  // Adds the files named by the arguments to the send selection; true when something was added.
  virtual boost::asio::awaitable<bool> loadSelectionFromArgs(std::vector<std::string> args) = 0;
  virtual bool sendSelectionEmpty() = 0;
  virtual boost::asio::awaitable<void> startSendSession(Device device) = 0;
  // A peer paired by scanning this device's code (`peerId`, the id it gave): what shows the code closes.
  virtual void pairedByShownCode(const std::string& peerId) = 0;
  // A peer paired by the password code this device showed: what shows the code closes.
  virtual void pairedByPasswordCode() = 0;
  // A chat text of a peer was stored.
  virtual void chatMessageStored() = 0;
};

struct ReceiveDiscoveryDependencies {
  ServerService* server = nullptr;
  NearbyDevicesService* nearby = nullptr;
  DiscoveryLogger* discoveryLog = nullptr;
  PairingGate* pairing = nullptr;
  // Asks the person before a device that paired through the shown code is sent anything; none: such a
  // pairing is never confirmed, so it registers the device and sends it nothing.
  PairingConfirmPort* confirm = nullptr;
  PeerRouteFlowPort* flow = nullptr;
  PeerRouteEffects* effects = nullptr;
  Notifier<Device>* ownDevice = nullptr;
  const Clock* clock = &Clock::system();
  // The core loop, where the count of a chat flood is written when its minute ends.
  boost::asio::any_io_executor executor;
  // Pauses before asking again a peer that refused the heartbeat that answers its registration.
  std::vector<std::chrono::milliseconds> heartbeatRetryDelays = {
      std::chrono::milliseconds(250), std::chrono::milliseconds(750), std::chrono::milliseconds(1500)};
  std::function<std::string()> deviceUuid;
  std::function<DeviceInfoResult()> deviceInfo;
  std::function<std::shared_ptr<const HttpClientCollection>()> clients;
  // The current locale's texts (the answer to a peer that cannot be reached back).
  std::function<std::shared_ptr<const Translations>()> translations;
  // The receive PIN check of the offers, which chat texts pass too; none: texts need no PIN.
  std::function<PinAttemptGuard::Verdict(const HttpRequest&)> receivePin;
  // How many chat texts one address may have stored.
  ChatTextBudget::Limits chatTextBudget;
};

// The peer routes that are not part of a receive session: device information for discovery probes,
// registration (also the second half of pairing), the hand-over of a second start, the heartbeat,
// chat texts and the password-code request. Lives on the core loop.
class ReceiveDiscoveryRoutes : public std::enable_shared_from_this<ReceiveDiscoveryRoutes> {
 public:
  // Bodies of these routes are small JSON objects.
  static constexpr std::size_t maxBodyBytes = 64 * 1024;
  // A chat text is at most what the input line takes, in characters.
  static constexpr std::size_t maxChatTextChars = 2000;
  // A pairing peer lists its own addresses; more than a handful is not a device.
  static constexpr std::size_t maxLocalIps = 8;

  explicit ReceiveDiscoveryRoutes(ReceiveDiscoveryDependencies dependencies);

  // Adds the routes to the table of one server start.
  void installRoutes(SimpleServerRouteBuilder& routes, const ServerRouteContext& context);
  // The services these routes reach are going away: a request still in flight (the routes outlive
  // them while a connection holds the server's table) touches none of them after its next wait.
  void detach() { _attached = false; }
  // The same, as the server service's installer.
  static RouteInstaller installer(std::shared_ptr<ReceiveDiscoveryRoutes> routes);

  InfoDto ownInfo(const ServerRouteContext& context) const;

 private:
  boost::asio::awaitable<void> info(HttpRequest& request, ServerRouteContext context);
  boost::asio::awaitable<void> registerPeer(HttpRequest& request, ServerRouteContext context,
                                            bool pairingMode);
  boost::asio::awaitable<void> show(HttpRequest& request, ServerRouteContext context);
  boost::asio::awaitable<void> sendMessage(HttpRequest& request);
  boost::asio::awaitable<void> connectByCode(HttpRequest& request, ServerRouteContext context);
  // Why the device at `ip` may not pair through the shown code now (status and message); none when
  // it may. A device asking while another waits for the person is reported as such.
  std::optional<std::pair<int, std::string>> pairingRefusal(const std::string& ip);
  // After the peer was answered: asks the person, then pairs as the way of pairing does (closes the
  // code, and sends the selection) or leaves the device refused. Runs apart from the request.
  void confirmLater(Device peer, PairingWay way, boost::asio::any_io_executor executor);
  boost::asio::awaitable<void> confirmAndPair(Device peer, PairingWay way);
  enum class Reach { reachable, refused, unreachable };
  // True when the peer answers its heartbeat, asked again while it refuses the connection.
  boost::asio::awaitable<bool> reachBack(Device peer);
  boost::asio::awaitable<Reach> heartbeat(Device peer);

  ReceiveDiscoveryDependencies _deps;
  ChatTextBudget _chatBudget{*_deps.clock, _deps.chatTextBudget, _deps.executor};
  bool _attached = true;
  // One line per register request: a device that floods the route is summarised.
  LogThrottle _registerLog;
};

}  // namespace kestrow
