/*
 * Holds the server's state (nullopt while stopped) and changes it only through setState, so
 * whatever watches the notifier sees each start, stop and web share edit. A start runs every route
 * installer against a fresh route context, binds the server and records what was bound; a stop
 * closes the server, then clears the state. The heartbeat check posts to the device's own server
 * and, unless a web share is active, restarts it when the check fails. Pairing by code turns the
 * code into an address and posts the own device there, and the web share calls go to the one
 * attached SendController.
 */
#include "core/net/server/server_service.h"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cctype>

#include "core/net/http/security_service.h"
#include "core/net/server/send_controller.h"
#include "core/protocol/api_route.h"
#include "core/runtime/log_util.h"
#include "core/runtime/logger.h"
#include "core/util/ip_compressor.h"

namespace kestrow {

namespace asio = boost::asio;

namespace {

const Logger& serverServiceLog() {
  return Logger::named("Server");
}

// Returns an empty string when the text is all whitespace; otherwise both ends are cut, e.g. "  a
// b \n" becomes "a b".
std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(begin, end - begin + 1);
}

std::string heartbeatUrl(const std::string& scheme, const std::string& host, std::int64_t port) {
  return scheme + "://" + host + ":" + std::to_string(port) + std::string(serverPaths::heartbeat);
}

}  // namespace

// Throws when no server runs; callers that may run without one use currentStateOrNull instead.
const ServerState& ServerUtils::currentState() const {
  const auto* state = currentStateOrNull();
  if (!state) throw std::logic_error("Server is not running");
  return *state;
}

// Null while the server is stopped; otherwise points at the notifier's current value.
const ServerState* ServerUtils::currentStateOrNull() const {
  const auto& state = *_service.state();
  return state ? &*state : nullptr;
}

// The updater's result, nullopt included, replaces the whole state.
void ServerUtils::updateState(
    const std::function<std::optional<ServerState>(const std::optional<ServerState>&)>& updater) {
  _service.setState(updater(*_service.state()));
}

ServerService::ServerService(ServerServiceDependencies dependencies)
    : Notifier<std::optional<ServerState>>(std::nullopt),
      _deps(std::move(dependencies)),
      _serverUtils(*this) {}

ServerService::~ServerService() {
  // Closes a server still running when the service goes away.
  if (const auto& state = *this->state(); state && state->httpServer) state->httpServer->close();
}

std::optional<ServerState> ServerService::startServer(std::string alias, bool https, std::int64_t port) {
  // A second start does nothing and returns nullopt; new settings need restartServer, which stops
  // first.
  if (state()->has_value()) {
    serverServiceLog().info("Server already running.");
    return std::nullopt;
  }
  alias = trim(alias);
  // An alias that is empty after trimming falls back to the random alias hook, or a fixed name
  // when there is none.
  if (alias.empty()) alias = _deps.randomAlias ? _deps.randomAlias() : "Kestrow";
  port = effectivePort(port);

  const auto identity = _deps.identity();
  SimpleServerRouteBuilder routes;
  const ServerRouteContext context{alias, identity.certificateHash, https, port, settings().showToken};
  // Installers run on each start with that start's context, so routes follow the current alias,
  // scheme, port and showToken; an installer added later applies only from the next start.
  for (const auto& install : _installers) install(routes, context);

  serverServiceLog().info("Starting server...");
  // TLS credentials are built from the identity only for HTTPS; otherwise the server listens in
  // plain HTTP.
  auto bound =
      SimpleServer::bind(_deps.executor, _deps.bindAddress, static_cast<int>(port),
                         https ? std::optional<TlsCredentials>(toTlsCredentials(identity)) : std::nullopt);
  const auto boundPort = bound.port();
  serverServiceLog().info("Server started. (Port: " + std::to_string(boundPort) +
                          (https ? ", HTTPS only)" : ", HTTP only)"));
  auto server = SimpleServer::start(std::move(bound), std::move(routes), _deps.serverOptions);

  // A fresh state: nothing of an earlier server's state, the web share included, carries over.
  ServerState next;
  next.httpServer = std::move(server);
  next.alias = alias;
  next.port = boundPort;
  next.https = https;
  setState(std::optional<ServerState>(next));
  return next;
}

void ServerService::stopServer() {
  serverServiceLog().info("Stopping server...");
  // The server is closed before the state is cleared.
  if (const auto& current = *state(); current && current->httpServer) current->httpServer->close();
  setState(std::optional<ServerState>());
  serverServiceLog().info("Server stopped.");
}

std::optional<ServerState> ServerService::restartServer(std::string alias, bool https, std::int64_t port) {
  // Stopping first means startServer never meets its already-running case.
  stopServer();
  return startServer(std::move(alias), https, port);
}

std::optional<ServerState> ServerService::startServerFromSettings() {
  const auto& s = settings();
  return startServer(s.alias, s.https, s.port);
}

std::optional<ServerState> ServerService::restartServerFromSettings() {
  stopServer();
  return startServerFromSettings();
}

asio::awaitable<bool> ServerService::checkServerState(bool https) {
  const auto ips = _deps.localIps();
  // Throws with no local address; checkServerStateAndRestart catches this and skips the check.
  if (ips.empty()) throw std::runtime_error("No local address to reach the own server at");
  // Uses the first local address and the port from the settings, not the bound port in the state.
  const auto url = heartbeatUrl(https ? "https" : "http", ips.front(), settings().port);
  auto clients = _deps.clients();
  // The own server is known: over HTTPS it must present the own certificate, so nothing else
  // listening on the port is mistaken for it.
  std::optional<std::string> fingerprint;
  if (https) fingerprint = _deps.identity().certificateHash;
  // The timer cancels the request's token once ownHeartbeatLimit passes; a cancelled timer reports
  // an error code and leaves the token alone.
  auto token = std::make_shared<CancelToken>();
  asio::steady_timer limit(co_await asio::this_coro::executor, ownHeartbeatLimit);
  limit.async_wait([token](const boost::system::error_code& ec) {
    if (!ec) token->cancel();
  });
  try {
    // Named, not a temporary inside co_await: g++ 12 destroys such temporaries twice.
    HttpClientRequest request{
        .method = HttpMethod::post, .url = url, .expectedFingerprint = fingerprint, .cancelToken = token};
    auto response = co_await clients->transferClient->send(std::move(request));
    // Cancelled as soon as an answer comes, so a late expiry cannot cancel anything afterwards.
    limit.cancel();
    // Any status but 200, or an HttpClientError, counts as disconnected; other exceptions
    // propagate to the caller.
    if (response.status == 200) {
      serverServiceLog().fine("object --- 服务器链接正常");
      co_return true;
    }
  } catch (const HttpClientError&) {
  }
  limit.cancel();
  serverServiceLog().info("CheckServerState: The server is disconnected");
  co_return false;
}

asio::awaitable<void> ServerService::checkServerStateAndRestart() {
  const auto& current = *state();
  // No check while a web share is active, so a restart never drops the share and its sessions.
  if (current && current->webSendState) co_return;
  bool alive = false;
  try {
    auto check = checkServerState(settings().https);
    alive = co_await std::move(check);
  } catch (const std::exception& e) {
    serverServiceLog().info(std::string("CheckServerState skipped: ") + e.what());
    co_return;
  }
  if (alive) co_return;
  try {
    // A failed restart is logged and not rethrown.
    restartServerFromSettings();
  } catch (const std::exception& e) {
    serverServiceLog().warning("Restarting the server failed", e.what());
  }
}

// The addresses are tried one after another over HTTPS; each result holds the status or the error
// text.
asio::awaitable<HeartbeatResults> ServerService::checkServer(std::vector<std::string> addresses) {
  HeartbeatResults results;
  const auto port = settings().port;
  for (auto& address : addresses) {
    const auto url = heartbeatUrl("https", address, port);
    auto clients = _deps.clients();
    try {
      HttpClientRequest request{.method = HttpMethod::post, .url = url};
      auto response = co_await clients->heartbeatClient->send(std::move(request));
      serverServiceLog().fine("uri=" + url + ",response=" + std::to_string(response.status));
      results.emplace_back(std::move(address), response.status);
    } catch (const HttpClientError& e) {
      results.emplace_back(std::move(address), std::string(e.what()));
    }
  }
  co_return results;
}

// The first address that answered 200, or an empty string when none did.
std::string ServerService::getValidIp(const HeartbeatResults& results) {
  for (const auto& [address, result] : results) {
    if (const auto* status = std::get_if<int>(&result); status && *status == 200) return address;
  }
  return "";
}

asio::awaitable<CodePairingOutcome> ServerService::connectByPin(std::string code) {
  const auto ownDevice = _deps.ownDevice();
  // The code is upper-cased before decoding; a code that does not decode ends as failed without
  // any request.
  std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string address;
  try {
    address = IpCompressor::decompressIp(code);
  } catch (const std::invalid_argument& e) {
    LogUtil::log(std::string("connectByPin-e=") + e.what());
    co_return CodePairingOutcome::failed;
  }
  LogUtil::log("connectByPin decompressIp:" + address);
  const auto url =
      "https://" + address + ":" + std::to_string(settings().port) + std::string(serverPaths::connectByCode);

  Json device = toJson(ownDevice);
  std::string joined;
  // The local addresses are sent as one comma-separated string.
  for (const auto& ip : _deps.localIps()) joined += (joined.empty() ? "" : ",") + ip;
  device["localIps"] = joined;
  // The replace handler keeps invalid UTF-8 from throwing; the device goes out as a JSON string
  // nested inside the body.
  const auto deviceText = device.dump(-1, ' ', false, Json::error_handler_t::replace);
  LogUtil::log("connectByPin: local deviceData：" + deviceText);
  Json body = Json::object();
  body["device"] = deviceText;

  auto clients = _deps.clients();
  try {
    HttpClientRequest request{.method = HttpMethod::post, .url = url, .body = StringBodySource::json(body)};
    auto response = co_await clients->heartbeatClient->send(std::move(request));
    LogUtil::log("connectByPin-response=" + std::to_string(response.status));
    if (response.status == 200) {
      LogUtil::log("connectByPin success!");
      co_return CodePairingOutcome::paired;
    }
    // The other person's answer, not a wrong code: the person here is told so.
    co_return refusedByPerson(response) ? CodePairingOutcome::refused : CodePairingOutcome::failed;
  } catch (const HttpClientError& e) {
    LogUtil::log(std::string("connectByPin-e=") + e.what());
    serverServiceLog().fine("请确认口令是否正确或者是否在同一wifi网络");
    co_return CodePairingOutcome::failed;
  }
}

// Does nothing without a running server holding a share; otherwise a copy with the new PIN becomes
// the state.
void ServerService::setWebSendPin(std::optional<std::string> pin) {
  const auto& current = *state();
  if (!current || !current->webSendState) return;
  auto next = *current;
  next.webSendState->pin = std::move(pin);
  setState(std::optional<ServerState>(std::move(next)));
}

// Same pattern as setWebSendPin: ignored with no share, else the copied state with the new flag
// replaces the old one.
void ServerService::setWebSendAutoAccept(bool autoAccept) {
  const auto& current = *state();
  if (!current || !current->webSendState) return;
  auto next = *current;
  next.webSendState->autoAccept = autoAccept;
  setState(std::optional<ServerState>(std::move(next)));
}

void ServerService::attachWebSend(std::shared_ptr<SendController> controller) {
  // Only one controller may be attached; its routes are installed from the next server start on.
  if (_webSend) throw std::logic_error("The web share is attached already");
  _webSend = controller;
  addRouteInstaller(SendController::installer(std::move(controller)));
}

// Throws while no controller is attached; the share, accept and decline calls below all go through
// here.
SendController& ServerService::webSend() {
  if (!_webSend) throw std::logic_error("No web share controller is attached");
  return *_webSend;
}

void ServerService::initializeWebSend(const std::vector<CrossFile>& items) {
  webSend().initializeWebSend(items);
}

void ServerService::acceptWebSendRequest(const std::string& sessionId) {
  webSend().acceptRequest(sessionId);
}

void ServerService::declineWebSendRequest(const std::string& sessionId) {
  webSend().declineRequest(sessionId);
}

}  // namespace kestrow
