#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/http/simple_server_route_builder.h"
#include "core/net/http/tls_credentials.h"

namespace kestrow {

struct ServerOptions {
  // A connection must deliver a complete request head (and finish its TLS handshake) within this,
  // also between two requests of a kept-alive connection.
  std::chrono::milliseconds headerTimeout{30'000};
  // Any single body read or response write that makes no progress for this long drops the
  // connection. A handler parked on something else (a user's answer) is never timed out.
  std::chrono::milliseconds ioTimeout{60'000};
  std::size_t maxConnections = 256;
  std::uint32_t maxHeaderBytes = 16 * 1024;
  // Reads an asset by its path below the resources directory; nothing when absent. The default
  // reads files under the application's resources and refuses paths that climb out of them.
  std::function<std::optional<std::string>(const std::string& path)> assetLoader;
};

// A listening socket, bound and ready to be started.
class BoundServer {
 public:
  BoundServer(BoundServer&&) noexcept;
  BoundServer& operator=(BoundServer&&) noexcept;
  ~BoundServer();
  int port() const;
  bool https() const;

 private:
  friend class SimpleServer;
  struct Impl;
  explicit BoundServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> _impl;
};

// The transfer server: one listening socket, a fixed route table, every connection a coroutine on
// the given executor. Routing happens on the request head; the handler decides how to read the body.
// Requests without a route (unknown path, or any method but GET and POST) get 404 "Not found".
// All members are used on the executor's thread.
class SimpleServer {
 public:
  // Binds on `address` (the server service uses "0.0.0.0") and `port` (0 for an ephemeral port),
  // with TLS from the identity when one is given. Throws std::system_error when the port cannot be
  // bound and std::runtime_error when the identity is unusable; nothing listens then.
  static BoundServer bind(boost::asio::any_io_executor executor, const std::string& address, int port,
                          const std::optional<TlsCredentials>& tls);
  static std::shared_ptr<SimpleServer> start(BoundServer bound, SimpleServerRouteBuilder routes,
                                             ServerOptions options = {});

  ~SimpleServer();
  SimpleServer(const SimpleServer&) = delete;
  SimpleServer& operator=(const SimpleServer&) = delete;

  int port() const;
  bool https() const;
  bool closed() const;
  std::size_t openConnections() const;
  // Stops accepting and drops every open connection at once, running uploads included. Handlers that
  // are parked elsewhere find their connection gone when they answer.
  void close();

  struct Core;

 private:
  explicit SimpleServer(std::shared_ptr<Core> core);
  std::shared_ptr<Core> _core;
};

}  // namespace kestrow
