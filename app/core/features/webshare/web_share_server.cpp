/*
 * Adapts the server service to the web share page's interface. Most calls pass straight through.
 * The two restarts turn a false result into a runtime_error with a fixed text, and the heartbeat
 * awaits the service's check and returns its result.
 */
#include "core/features/webshare/web_share_server.h"

#include <stdexcept>

#include "core/net/server/server_service.h"

namespace kestrow {

Notifier<std::optional<ServerState>>& ServerServiceWebShare::serverState() {
  return _server;
}

void ServerServiceWebShare::restartServer(const std::string& alias, bool https, std::int64_t port) {
  // The page catches this exception, then shows it as an error or logs it.
  if (!_server.restartServer(alias, https, port)) throw std::runtime_error("The server did not start");
}

void ServerServiceWebShare::restartServerFromSettings() {
  if (!_server.restartServerFromSettings()) throw std::runtime_error("The server did not start");
}

void ServerServiceWebShare::initializeWebSend(const std::vector<CrossFile>& files) {
  _server.initializeWebSend(files);
}

void ServerServiceWebShare::setWebSendAutoAccept(bool autoAccept) {
  _server.setWebSendAutoAccept(autoAccept);
}

void ServerServiceWebShare::setWebSendPin(std::optional<std::string> pin) {
  _server.setWebSendPin(std::move(pin));
}

void ServerServiceWebShare::acceptWebSendRequest(const std::string& sessionId) {
  _server.acceptWebSendRequest(sessionId);
}

void ServerServiceWebShare::declineWebSendRequest(const std::string& sessionId) {
  _server.declineWebSendRequest(sessionId);
}

boost::asio::awaitable<bool> ServerServiceWebShare::checkServerState(bool https) {
  auto check = _server.checkServerState(https);
  // The service's result is returned unchanged.
  co_return co_await std::move(check);
}

}  // namespace kestrow
