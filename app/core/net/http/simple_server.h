#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/http/simple_server_route_builder.h"
#include "core/net/http/tls_credentials.h"
#include "core/runtime/clock.h"

namespace kestrow {

struct ServerOptions {
  // Every deadline below is there because a peer on the LAN may be hostile: a connection that holds
  // a slot without moving forward is dropped, so that one device cannot lock the others out.

  // The whole request head (and, first, the TLS handshake) must arrive within this, however it is
  // trickled.
  std::chrono::milliseconds headerTimeout{15'000};
  // A kept-alive connection may wait this long for the first byte of its next request.
  std::chrono::milliseconds idleTimeout{20'000};
  // Any single response write (and the 100 Continue) that makes no progress for this long drops the
  // connection. A handler parked on something else (a user's answer) is never timed out.
  std::chrono::milliseconds ioTimeout{60'000};
  // A body must arrive at `minBodyBytesPerSecond` on average over each window of time spent waiting
  // for it: a window without that many bytes drops the connection. Time the handler spends on its
  // own work (disk writes, a user's answer) is not counted, and a LAN sender is thousands of times
  // faster, so only a trickle is cut.
  std::uint32_t minBodyBytesPerSecond = 4096;
  std::chrono::milliseconds bodyRateWindow{20'000};
  // The connection table; 0 sizes it from the process's descriptor limit. When it is full, a device
  // holding less than an even share of it still gets in: the oldest idle kept-alive connection is
  // closed to make room, else the oldest one still in its TLS handshake or request head. Connections
  // with a request in hand are never closed for room.
  std::size_t maxConnections = 0;
  // One device (one address; IPv4-mapped IPv6 counts as IPv4) holds at most this many connections
  // at once; further ones are closed at once, so the remaining slots stay for the other devices.
  std::size_t maxConnectionsPerAddress = 32;
  std::uint32_t maxHeaderBytes = 16 * 1024;
  // Bodies read whole into memory (readAsString, the JSON routes) draw on this one budget while
  // they arrive, across all connections; a body that finds it spent is answered 503. Uploads stream
  // to disk and take nothing from it.
  std::size_t textBodyBudget = 64 * 1024 * 1024;
  // One address draws at most this much of it at once: it takes several devices to spend the budget,
  // and a device's own largest body (an offer of 16 MiB) still fits.
  std::size_t textBodyBudgetPerAddress = 16 * 1024 * 1024;
  // Reads an asset by its path below the resources directory; nothing when absent. The default
  // reads files under the application's resources and refuses paths that climb out of them.
  std::function<std::optional<std::string>(const std::string& path)> assetLoader;
  // Times the minutes of the log's summaries (a peer that drops its requests by the thousand).
  const Clock* clock = &Clock::system();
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
  // Connections taken since the start (refused ones not counted).
  std::uint64_t acceptedConnections() const;
  // Connections closed to make room in a full table.
  std::uint64_t evictedConnections() const;
  // Bytes of the text body budget held right now by bodies still arriving.
  std::size_t heldTextMemory() const;
  // Stops accepting and drops every open connection at once, running uploads included. Handlers that
  // are parked elsewhere find their connection gone when they answer.
  void close();

  struct Core;

 private:
  explicit SimpleServer(std::shared_ptr<Core> core);
  std::shared_ptr<Core> _core;
};

}  // namespace kestrow
