#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/cross_file.h"
#include "core/model/server_state.h"
#include "core/runtime/notifier.h"

namespace kestrow {

class ServerService;

// What the web share page asks of the transfer server: the server service in the app, a fake in
// tests. Every call is made on the core loop; the restarts throw with the failure's text.
class WebShareServer {
 public:
  virtual ~WebShareServer() = default;

  virtual Notifier<std::optional<ServerState>>& serverState() = 0;
  virtual void restartServer(const std::string& alias, bool https, std::int64_t port) = 0;
  virtual void restartServerFromSettings() = 0;
  virtual void initializeWebSend(const std::vector<CrossFile>& files) = 0;
  virtual void setWebSendAutoAccept(bool autoAccept) = 0;
  virtual void setWebSendPin(std::optional<std::string> pin) = 0;
  virtual void acceptWebSendRequest(const std::string& sessionId) = 0;
  virtual void declineWebSendRequest(const std::string& sessionId) = 0;
  // Heartbeat of the own server at its first local address.
  virtual boost::asio::awaitable<bool> checkServerState(bool https) = 0;
};

// The real one, over the server service.
class ServerServiceWebShare final : public WebShareServer {
 public:
  explicit ServerServiceWebShare(ServerService& server) : _server(server) {}

  Notifier<std::optional<ServerState>>& serverState() override;
  void restartServer(const std::string& alias, bool https, std::int64_t port) override;
  void restartServerFromSettings() override;
  void initializeWebSend(const std::vector<CrossFile>& files) override;
  void setWebSendAutoAccept(bool autoAccept) override;
  void setWebSendPin(std::optional<std::string> pin) override;
  void acceptWebSendRequest(const std::string& sessionId) override;
  void declineWebSendRequest(const std::string& sessionId) override;
  boost::asio::awaitable<bool> checkServerState(bool https) override;

 private:
  ServerService& _server;
};

}  // namespace kestrow
