#include "core/net/server/receive_controller_discovery.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>
#include <cstdio>

#include <fmt/format.h>

#include "core/model/bounded_json.h"
#include "core/model/device_conversions.h"
#include "core/model/peer_text.h"
#include "core/model/register_dto.h"
#include "core/net/discovery/discovery_logger.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/discovery/peer_urls.h"
#include "core/net/http/body_source.h"
#include "core/net/http/http_client.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/http_request.h"
#include "core/net/server/code_pairing.h"
#include "core/net/server/pin_attempt_guard.h"
#include "core/runtime/await.h"
#include "core/runtime/clock_timer.h"
#include "core/runtime/log_util.h"
#include "core/runtime/logger.h"
#include "core/util/uuid.h"

namespace kestrow {
namespace {

const Logger& discoveryLogger() {
  return Logger::named("ReceiveController");
}

boost::asio::awaitable<void> respond(HttpRequest& request, int status, std::optional<Json> body,
                                     std::optional<std::string> message = std::nullopt) {
  return request.respondJson(status, std::move(body), std::move(message));
}

bool isLoopback(const std::string& ip) {
  return ip.starts_with("127.") || ip == "::1" || ip.starts_with("::ffff:127.");
}

std::vector<std::string> splitAddresses(const std::string& text) {
  std::vector<std::string> result;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    std::string part = text.substr(from, comma - from);
    if (!part.empty()) result.push_back(std::move(part));
    from = comma + 1;
  }
  return result;
}

// Code points of a UTF-8 text (continuation bytes are not counted).
std::size_t countUtf8Chars(const std::string& text) {
  std::size_t count = 0;
  for (const unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// A chat message as a peer sends it, checked field by field; what this device decides (who sent it,
// when it arrived, that it is unread, that it is a text) replaces what the peer wrote.
Json normalizeMessage(const Json& raw, const std::string& senderIp, std::int64_t now) {
  if (!raw.is_object()) throw DecodeError("MsgInfo must be a JSON object");
  auto text = [&](const char* key) {
    const auto it = raw.find(key);
    if (it == raw.end() || !it->is_string()) throw DecodeError(missingParameter(key));
    return it->get<std::string>();
  };
  auto integer = [&](const char* key) {
    const auto it = raw.find(key);
    if (it == raw.end() || !it->is_number_integer()) throw DecodeError(missingParameter(key));
    return it->get<std::int64_t>();
  };
  Json model = nullptr;
  if (auto it = raw.find("deviceModel"); it != raw.end() && it->is_string())
    model = peer_text::name(it->get_ref<const std::string&>());
  Json message = Json::object();
  // The sender's names reach the chat list: cleaned and bounded here, where they are read.
  message["uuid"] = peer_text::token(text("uuid"));
  message["alias"] = peer_text::name(text("alias"));
  message["id"] = integer("id");
  integer("sendTime");
  message["sendTime"] = now;
  integer("isRead");
  message["isRead"] = 0;
  integer("msgType");
  message["msgType"] = 0;  // a peer never names a file on this device
  message["msg"] = text("msg");
  message["isSendSuccess"] = integer("isSendSuccess");
  integer("isMine");
  message["isMine"] = 1;
  text("ip");
  message["ip"] = senderIp;
  message["deviceModel"] = model;
  message["deviceType"] = integer("deviceType");
  // Only this device's own transfers make file messages.
  message["fileName"] = "";
  return message;
}

}  // namespace

ReceiveDiscoveryRoutes::ReceiveDiscoveryRoutes(ReceiveDiscoveryDependencies dependencies)
    : _deps(std::move(dependencies)),
      _registerLog(discoveryLogger(), LogLevel::info, LogThrottle::Limits{.perSource = 5, .perMinute = 60},
                   *_deps.clock, _deps.executor) {}

RouteInstaller ReceiveDiscoveryRoutes::installer(std::shared_ptr<ReceiveDiscoveryRoutes> routes) {
  return [routes](SimpleServerRouteBuilder& builder, const ServerRouteContext& context) {
    routes->installRoutes(builder, context);
  };
}

void ReceiveDiscoveryRoutes::installRoutes(SimpleServerRouteBuilder& routes,
                                           const ServerRouteContext& context) {
  auto self = shared_from_this();
  routes.post("/api/Zephrin/v2/connect_by_code",
              [self, context](HttpRequest& request) { return self->connectByCode(request, context); });
  routes.post("/api/Zephrin/v2/heartbeat",
              [](HttpRequest& request) { return respond(request, 200, Json::object()); });
  routes.post("/api/Zephrin/v2/send-message",
              [self](HttpRequest& request) { return self->sendMessage(request); });
  for (const char* path : {"/api/Zephrin/v1/info", "/api/Zephrin/v2/info"}) {
    routes.get(path, [self, context](HttpRequest& request) { return self->info(request, context); });
  }
  for (const char* path : {"/api/Zephrin/v1/register", "/api/Zephrin/v2/register"}) {
    routes.post(
        path, [self, context](HttpRequest& request) { return self->registerPeer(request, context, false); });
  }
  routes.post("/api/Zephrin/v2/pinRegister",
              [self, context](HttpRequest& request) { return self->registerPeer(request, context, true); });
  for (const char* path : {"/api/Zephrin/v1/show", "/api/Zephrin/v2/show"}) {
    routes.post(path, [self, context](HttpRequest& request) { return self->show(request, context); });
  }
}

InfoDto ReceiveDiscoveryRoutes::ownInfo(const ServerRouteContext& context) const {
  const DeviceInfoResult device = _deps.deviceInfo ? _deps.deviceInfo() : DeviceInfoResult{};
  const ServerState* server = _deps.server ? _deps.server->serverUtils().currentStateOrNull() : nullptr;
  return InfoDto{
      .alias = context.alias,
      .version = "2.1",
      .deviceModel = device.deviceModel,
      .deviceType = device.deviceType,
      .fingerprint = context.fingerprint,
      .download = server != nullptr && server->webSendState.has_value(),
      .id = _deps.deviceUuid ? _deps.deviceUuid() : std::string(),
  };
}

boost::asio::awaitable<void> ReceiveDiscoveryRoutes::info(HttpRequest& request, ServerRouteContext context) {
  if (request.queryParameter("fingerprint") == context.fingerprint) {
    KESTROW_AWAIT(respond(request, 412, std::nullopt, "Self-discovered"));
    co_return;
  }
  KESTROW_AWAIT(respond(request, 200, toJson(ownInfo(context))));
}

boost::asio::awaitable<bool> ReceiveDiscoveryRoutes::reachBack(Device peer) {
  auto first = heartbeat(peer);
  Reach reach = co_await std::move(first);
  // A peer answers an announcement as soon as it hears one, which can be just before its own server
  // listens: a refused connection is asked again a few times before the peer counts as unreachable.
  // A peer that does not answer at all is not waited for again.
  for (const auto delay : _deps.heartbeatRetryDelays) {
    if (reach != Reach::refused || !_attached) break;
    auto pause = sleepFor(*_deps.clock, delay);
    co_await std::move(pause);
    if (!_attached) break;
    auto again = heartbeat(peer);
    reach = co_await std::move(again);
  }
  co_return reach == Reach::reachable;
}

boost::asio::awaitable<ReceiveDiscoveryRoutes::Reach> ReceiveDiscoveryRoutes::heartbeat(Device peer) {
  auto clients = _deps.clients ? _deps.clients() : nullptr;
  if (!clients || !clients->heartbeatClient) co_return Reach::unreachable;
  HttpClientRequest request;
  request.method = HttpMethod::post;
  request.url = peer_urls::heartbeatOn(peer);
  const std::string url = request.url;
  std::string failure;
  bool refused = false;
  try {
    auto exchange = clients->heartbeatClient->send(std::move(request));
    const HttpClientResponse response = co_await std::move(exchange);
    if (response.status == 200) co_return Reach::reachable;
    failure = "status " + std::to_string(response.status);
  } catch (const HttpClientError& e) {
    failure = e.what();
    refused = e.kind() == HttpClientErrorKind::connectionError;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  LogUtil::log("scan code checkServer error: " + failure + " (" + url + ")");
  co_return refused ? Reach::refused : Reach::unreachable;
}

boost::asio::awaitable<void> ReceiveDiscoveryRoutes::registerPeer(HttpRequest& request,
                                                                  ServerRouteContext context,
                                                                  bool pairingMode) {
  Json body;
  std::optional<Device> peer;
  std::int64_t scanTime = 0;
  try {
    auto read = request.readAsString(maxBodyBytes);
    const std::string text = co_await std::move(read);
    if (!_attached) co_return;
    body = readBoundedJson(text);
    if (!body.is_object()) throw DecodeError("RegisterDto must be a JSON object");
    const RegisterDto dto = fromJson<RegisterDto>(body);
    // A missing scan time is an ordinary registration: the multicast answer carries none.
    if (const auto it = body.find("scanTime"); it != body.end()) {
      if (!it->is_number_integer()) throw DecodeError("scanTime must be an integer");
      scanTime = it->get<std::int64_t>();
    }
    if (!body.contains("id") || body["id"].is_null()) body["id"] = Uuid::v4();
    const std::string id = readText(body["id"]);
    _registerLog.log(request.ip(), "receive register data:" + body.dump());
    peer = toDevice(dto, request.ip(), context.port, context.https, id, scanTime);
  } catch (const std::exception&) {
    peer.reset();
  }
  if (!peer) {
    KESTROW_AWAIT(respond(request, 400, std::nullopt, "Request body malformed"));
    co_return;
  }
  // This device talking to itself: nothing else may happen.
  if (peer->fingerprint == context.fingerprint) {
    KESTROW_AWAIT(respond(request, 412, std::nullopt, "Self-discovered"));
    co_return;
  }
  // A device scanning the shown code is refused before it is called back when it may not pair now.
  const bool qrPairing = scanTime > 0 && !pairingMode && _deps.pairing != nullptr &&
                         (_deps.pairing->showingCode() || _deps.pairing->waiting());
  if (qrPairing) {
    if (const auto refusal = pairingRefusal(request.ip())) {
      discoveryLogger().info("Pairing request of " + request.ip() + " refused: " + refusal->second);
      KESTROW_AWAIT(respond(request, refusal->first, std::nullopt, refusal->second));
      co_return;
    }
  }
  auto check = reachBack(*peer);
  const bool reachable = co_await std::move(check);
  if (!_attached) co_return;
  if (!reachable) {
    const auto texts = _deps.translations ? _deps.translations() : nullptr;
    const std::string text(texts ? texts->text("connection.net_error")
                                 : std::string_view("connection.net_error"));
    if (_deps.flow) _deps.flow->peerUnreachable(text);
    KESTROW_AWAIT(respond(request, 400, std::nullopt, text));
    co_return;
  }

  std::optional<Device> toConfirm;
  if (scanTime > 0) {
    Device paired = *peer;
    try {
      paired = fromJson<Device>(body);
      paired.ip = request.ip();
    } catch (const std::exception&) {
      // The registration fields are enough to pair.
    }
    if (pairingMode) {
      // The person typed this peer's code here: it is the device they chose.
      if (_deps.pairing != nullptr && _deps.pairing->consumePinRegister(request.ip())) {
        if (_deps.effects) {
          _deps.effects->pairedByShownCode(paired.id);
          KESTROW_AWAIT(_deps.effects->addChatDevice(paired));
          if (!_attached) co_return;
          _deps.effects->changeToSendTab();
        }
      } else {
        discoveryLogger().info("Pairing request of " + request.ip() + " ignored: no pairing is open");
      }
    } else if (qrPairing) {
      // Another device may have begun to pair while this one was called back.
      if (const auto refusal = pairingRefusal(request.ip())) {
        discoveryLogger().info("Pairing request of " + request.ip() + " refused: " + refusal->second);
        KESTROW_AWAIT(respond(request, refusal->first, std::nullopt, refusal->second));
        co_return;
      }
      toConfirm = paired;
    } else {
      discoveryLogger().info("Pairing request of " + request.ip() + " ignored: no pairing is open");
    }
  }

  if (_deps.nearby) KESTROW_AWAIT(_deps.nearby->dispatch(RegisterDeviceAction{*peer}));
  if (!_attached) co_return;
  if (_deps.discoveryLog) {
    _deps.discoveryLog->addLog("[DISCOVER/TCP] Received \"/register\" HTTP request: " + peer->alias + " (" +
                               request.ip() + ")");
  }
  if (toConfirm) {
    // The peer waits for this answer half a second at most, the person much longer: the question is
    // asked apart from this request, and nothing is sent to the peer until the person confirms.
    if (const auto refusal = pairingRefusal(request.ip());
        refusal || !_deps.pairing->beginConfirmation(request.ip())) {
      KESTROW_AWAIT(
          respond(request, refusal ? refusal->first : 409, std::nullopt,
                  refusal ? refusal->second : std::string("Another device is waiting for confirmation")));
      co_return;
    }
    auto executor = co_await boost::asio::this_coro::executor;
    confirmLater(std::move(*toConfirm), PairingWay::qrCode, std::move(executor));
  }
  KESTROW_AWAIT(respond(request, 200, toJson(ownInfo(context))));
}

std::optional<std::pair<int, std::string>> ReceiveDiscoveryRoutes::pairingRefusal(const std::string& ip) {
  if (_deps.pairing == nullptr) return std::make_pair(403, std::string("Pairing is not open"));
  if (const auto& waiting = _deps.pairing->waiting()) {
    // The device that waits asking again is no second device.
    if (*waiting != ip && _deps.confirm) _deps.confirm->refusedWhileWaiting(ip);
    return std::make_pair(409, std::string("Another device is waiting for confirmation"));
  }
  if (_deps.pairing->refused(ip)) return std::make_pair(403, std::string(pairingRefusedMessage));
  if (!_deps.pairing->mayAttempt(ip)) return std::make_pair(403, std::string("Pairing is not open"));
  return std::nullopt;
}

void ReceiveDiscoveryRoutes::confirmLater(Device peer, PairingWay way,
                                          boost::asio::any_io_executor executor) {
  boost::asio::co_spawn(
      std::move(executor),
      [self = shared_from_this(), peer = std::move(peer), way]() mutable -> boost::asio::awaitable<void> {
        try {
          auto pairing = self->confirmAndPair(std::move(peer), way);
          co_await std::move(pairing);
        } catch (const std::exception& e) {
          discoveryLogger().warning("Pairing after the confirmation failed", e.what());
        }
      },
      boost::asio::detached);
}

boost::asio::awaitable<void> ReceiveDiscoveryRoutes::confirmAndPair(Device peer, PairingWay way) {
  bool confirmed = false;
  if (_deps.confirm) {
    try {
      auto asking = _deps.confirm->confirmPairing(peer, way);
      confirmed = co_await std::move(asking);
    } catch (const std::exception& e) {
      discoveryLogger().warning("Asking to confirm a pairing failed", e.what());
    }
  }
  if (!_attached) co_return;
  if (_deps.pairing) _deps.pairing->endConfirmation(confirmed);
  if (!confirmed) {
    discoveryLogger().info("Pairing with " + peer.ip + " was not confirmed; nothing is sent to it");
    co_return;
  }
  discoveryLogger().info("Pairing with " + peer.ip + " confirmed");
  if (!_deps.effects) co_return;
  if (way == PairingWay::qrCode) {
    _deps.effects->pairedByShownCode(peer.id);
    KESTROW_AWAIT(_deps.effects->addChatDevice(peer));
    if (!_attached) co_return;
    KESTROW_AWAIT(_deps.effects->onDeviceTap(peer));
    co_return;
  }
  _deps.effects->pairedByPasswordCode();
  _deps.effects->changeToSendTab();
  if (!_deps.effects->sendSelectionEmpty()) KESTROW_AWAIT(_deps.effects->startSendSession(peer));
}

boost::asio::awaitable<void> ReceiveDiscoveryRoutes::show(HttpRequest& request, ServerRouteContext context) {
  const auto token = request.queryParameter("token");
  // The hand-over comes from a second start on this machine, never from the network.
  if (!token || context.showToken.empty() || !PinAttemptGuard::tokenEquals(context.showToken, *token) ||
      !isLoopback(request.ip())) {
    KESTROW_AWAIT(respond(request, 403, std::nullopt, "Invalid token"));
    co_return;
  }
  try {
    if (_deps.flow) _deps.flow->secondStartArrived();
  } catch (const std::exception& e) {
    discoveryLogger().severe("Failed to show from tray", e.what());
  }
  // The second start sends its arguments in bodies of at most maxBodyBytes; one too large to read is
  // refused, so that the second start reports the loss instead of a silent drop. A body that is not an
  // object of texts under "args" is no hand-over of files: the window came back, and that is all.
  std::vector<std::string> args;
  bool empty = false;
  std::optional<std::pair<int, std::string>> refusal;
  try {
    auto read = request.readAsString(maxBodyBytes);
    const std::string text = co_await std::move(read);
    empty = text.empty();
    if (!empty) {
      try {
        const Json body = readBoundedJson(text);
        if (!body.is_object()) throw DecodeError("The hand-over must be a JSON object");
        if (const auto it = body.find("args"); it != body.end() && !it->is_null()) {
          args = it->get<std::vector<std::string>>();
        }
      } catch (const std::exception& e) {
        discoveryLogger().info(std::string("Ignored the body of a second start: ") + e.what());
        empty = true;
      }
    }
  } catch (const RequestBodyError& e) {
    refusal.emplace(e.kind() == RequestBodyError::Kind::tooLarge ? 413 : 400, e.what());
  } catch (const std::exception&) {
    refusal.emplace(400, "Request body malformed");
  }
  if (refusal) {
    discoveryLogger().warning("Refused the arguments of a second start", refusal->second);
    KESTROW_AWAIT(respond(request, refusal->first, std::nullopt, refusal->second));
    co_return;
  }
  KESTROW_AWAIT(respond(request, 200, Json::object()));
  if (empty || !_attached || !_deps.effects) co_return;
  // The second start was answered already: what goes wrong now can only be told in the log.
  bool loaded = false;
  try {
    auto load = _deps.effects->loadSelectionFromArgs(std::move(args));
    loaded = co_await std::move(load);
  } catch (const std::exception& e) {
    discoveryLogger().warning("Adding the files of a second start failed", e.what());
  }
  if (loaded && _attached) _deps.effects->changeToSendTab();
}

boost::asio::awaitable<void> ReceiveDiscoveryRoutes::sendMessage(HttpRequest& request) {
  // A receive PIN keeps out texts as it keeps out files: asked before the body is read, with the
  // offers' answers, which the sender takes as a request for the PIN.
  const auto verdict = _deps.receivePin ? _deps.receivePin(request) : PinAttemptGuard::Verdict::allowed;
  if (verdict == PinAttemptGuard::Verdict::coolingDown) {
    KESTROW_AWAIT(respond(request, 429, std::nullopt, "Too many attempts."));
    co_return;
  }
  if (verdict == PinAttemptGuard::Verdict::refused) {
    KESTROW_AWAIT(respond(request, 401, std::nullopt, "Invalid pin."));
    co_return;
  }
  // Before the body is read: a device past its budget costs no more than this answer.
  if (!_chatBudget.take(request.ip())) {
    KESTROW_AWAIT(respond(request, 429, std::nullopt, "Too many messages."));
    co_return;
  }
  bool stored = false;
  std::optional<std::pair<int, std::string>> refusal;
  Json message;
  try {
    auto read = request.readAsString(maxBodyBytes);
    const std::string text = co_await std::move(read);
    if (!_attached) co_return;
    // Who sent how much; the text itself is the person's and stays out of the console and the log.
    discoveryLogger().info(
        fmt::format("_sendMessageHandler: a chat text of {} bytes from {}", text.size(), request.ip()));
    message = normalizeMessage(readBoundedJson(text), request.ip(), _deps.clock->nowMillis());
  } catch (const std::exception& e) {
    discoveryLogger().warning("Could not read a chat message", e.what());
  }
  if (!_attached) co_return;
  if (!message.is_object()) {
    KESTROW_AWAIT(respond(request, 400, std::nullopt, "获取失败"));
    co_return;
  }
  if (countUtf8Chars(message["msg"].get_ref<const std::string&>()) > maxChatTextChars) {
    refusal.emplace(413, "Message too long");
  } else if (!_deps.effects) {
    refusal.emplace(400, "获取失败");
  } else {
    try {
      ChatTextOrigin origin{.ip = request.ip(), .fingerprint = request.peerFingerprint(), .nearby = {}};
      if (_deps.nearby) {
        for (const auto& [ip, device] : _deps.nearby->state()->devices) origin.nearby.push_back(device);
      }
      auto add = _deps.effects->addChatMessage(std::move(message), std::move(origin));
      stored = co_await std::move(add);
      if (!stored) refusal.emplace(403, "Unknown sender");
    } catch (const std::exception& e) {
      // Never answered as received: the sender shows it as not delivered.
      discoveryLogger().warning("Could not store a chat message", e.what());
      refusal.emplace(400, "获取失败");
    }
  }
  if (!_attached) co_return;
  if (refusal) {
    discoveryLogger().warning("Refused a chat message from " + request.ip(), refusal->second);
    KESTROW_AWAIT(respond(request, refusal->first, std::nullopt, refusal->second));
    co_return;
  }
  if (_deps.effects) _deps.effects->chatMessageStored();
  KESTROW_AWAIT(respond(request, 200, Json::object()));
}

boost::asio::awaitable<void> ReceiveDiscoveryRoutes::connectByCode(HttpRequest& request,
                                                                   ServerRouteContext context) {
  const std::int64_t now = _deps.clock->nowMillis();
  Json object;
  try {
    auto read = request.readAsString(maxBodyBytes);
    const std::string text = co_await std::move(read);
    if (!_attached) co_return;
    const Json body = readBoundedJson(text);
    object = readBoundedJson(body.at("device").get<std::string>());
    if (!object.is_object()) throw DecodeError("device must be a JSON object");
  } catch (const std::exception&) {
    object = nullptr;
  }
  if (object.is_null()) {
    KESTROW_AWAIT(respond(request, 400, std::nullopt, "Request body malformed"));
    co_return;
  }
  if (!object.contains("localIps") || !object["localIps"].is_string()) object["localIps"] = "";
  LogUtil::log("receive device：" + object.dump());

  if (object.value("fingerprint", Json()).is_string() && object["fingerprint"] == context.fingerprint) {
    KESTROW_AWAIT(respond(request, 412, std::nullopt, "Self-discovered"));
    co_return;
  }
  if (const auto refusal = pairingRefusal(request.ip())) {
    KESTROW_AWAIT(respond(request, refusal->first, std::nullopt, refusal->second));
    co_return;
  }

  // The peer is called back at the address its request came from, never at one it names: a
  // request must not be able to point this device at a third machine.
  std::vector<std::string> localIps = splitAddresses(object["localIps"].get<std::string>());
  if (localIps.size() > maxLocalIps) localIps.resize(maxLocalIps);
  if (localIps.size() > 1 && _deps.server) {
    auto probe = _deps.server->checkServer({request.ip()});
    const HeartbeatResults results = co_await std::move(probe);
    if (!_attached) co_return;
    std::string printed;
    for (const auto& [address, result] : results) {
      printed += address + ": " +
                 (std::holds_alternative<int>(result) ? std::to_string(std::get<int>(result))
                                                      : std::get<std::string>(result)) +
                 "; ";
    }
    std::fputs(("object --- getValidIp --" + escapeLogText(printed) + "\n").c_str(), stdout);
    const std::string validIp = ServerService::getValidIp(results);
    LogUtil::log("connect validIp：" + validIp);
    if (validIp.empty()) {
      _deps.pairing->attemptFailed(request.ip());
      KESTROW_AWAIT(respond(request, 403, std::nullopt, "No valid ip"));
      co_return;
    }
  }
  object["ip"] = request.ip();

  Device peer;
  try {
    peer = fromJson<Device>(object);
    peer.ip = request.ip();
    peer.scanTime = now;
  } catch (const std::exception&) {
    object = nullptr;
  }
  if (object.is_null()) {
    KESTROW_AWAIT(respond(request, 400, std::nullopt, "Request body malformed"));
    co_return;
  }
  if (_deps.nearby) KESTROW_AWAIT(_deps.nearby->dispatch(RegisterDeviceAction{peer}));
  if (!_attached) co_return;

  Json own = Json::object();
  if (_deps.ownDevice) {
    _deps.ownDevice->update([&](Device& device) { device.scanTime = now; });
    own = toJson(*_deps.ownDevice->state());
  }
  auto clients = _deps.clients ? _deps.clients() : nullptr;
  bool registered = false;
  bool answered = false;
  if (clients && clients->discoveryClient) {
    HttpClientRequest post;
    post.method = HttpMethod::post;
    post.url = peer_urls::pinRegisterOn(peer);
    post.body = StringBodySource::json(own);
    try {
      auto exchange = clients->discoveryClient->send(std::move(post));
      const HttpClientResponse response = co_await std::move(exchange);
      answered = true;
      registered = response.ok();
    } catch (const std::exception& e) {
      discoveryLogger().warning("Could not register with " + peer.ip, e.what());
    }
  }
  if (!_attached) co_return;
  // Only a device that answers at its address completes a pairing; one that does not leaves the
  // showing for the real peer.
  if (!answered) {
    discoveryLogger().warning("The peer " + peer.ip + " did not answer the pairing registration");
    _deps.pairing->attemptFailed(request.ip());
    KESTROW_AWAIT(respond(request, 403, std::nullopt, "No valid ip"));
    co_return;
  }
  if (!registered)
    discoveryLogger().warning("The peer " + peer.ip + " did not take the pairing registration");
  // Another peer may have paired, or begun to, while this one was called back.
  if (const auto refusal = pairingRefusal(request.ip())) {
    KESTROW_AWAIT(respond(request, refusal->first, std::nullopt, refusal->second));
    co_return;
  }
  _deps.pairing->beginConfirmation(request.ip());
  // The peer waits for this answer a second at most, the person much longer: the question is asked
  // apart from this request, and nothing is sent to the peer until the person confirms.
  auto executor = co_await boost::asio::this_coro::executor;
  confirmLater(std::move(peer), PairingWay::passwordCode, std::move(executor));
  KESTROW_AWAIT(respond(request, 200, Json::object()));
}

}  // namespace kestrow
