#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/net/http/http_request.h"

namespace kestrow {

// The connection behind one HttpRequest, implemented by the server for plain and TLS streams.
// Internal to the networking code.
class RequestChannel {
 public:
  virtual ~RequestChannel() = default;

  virtual boost::asio::awaitable<std::size_t> readSome(char* data, std::size_t size) = 0;
  virtual bool bodyComplete() const = 0;
  // Writes a response head with this Content-Length; the body follows through writeBody (a HEAD
  // request gets the head alone).
  virtual boost::asio::awaitable<void> writeHead(int status, const HeaderList& headers,
                                                 std::uint64_t contentLength) = 0;
  virtual boost::asio::awaitable<void> writeBody(const char* data, std::size_t size) = 0;
  // Sends `size` bytes of the open file `fd` from `offset` as body, copied by the kernel, telling
  // `progress` (when set) of the bytes sent so far after each step. False (and nothing sent) where the
  // connection cannot (TLS): the caller then writes the bytes itself.
  virtual boost::asio::awaitable<bool> sendFile(int fd, std::uint64_t offset, std::uint64_t size,
                                                std::function<void(std::uint64_t)> progress) = 0;
  // Head and whole body in one write.
  virtual boost::asio::awaitable<void> writeResponse(int status, const HeaderList& headers,
                                                     const std::string& body) = 0;
  // Reads an asset of the application's resources; nothing when there is no such asset.
  virtual std::optional<std::string> loadAsset(const std::string& path) const = 0;
  // Memory for a body read whole, drawn from the budget all connections share; false (and nothing
  // taken) when the budget cannot cover `bytes`.
  virtual bool reserveTextMemory(std::size_t bytes) = 0;
  virtual void releaseTextMemory(std::size_t bytes) = 0;
  // Drops the connection at once: a read or write under way fails.
  virtual void abort() = 0;
  // Calls `gone` on the connection's executor if the peer closes the connection before this request
  // is answered (see HttpRequest::onPeerGone).
  virtual void watchPeerGone(std::function<void()> gone) = 0;
  // Bytes written to the connection that the client has not acknowledged yet (the socket's send
  // queue); none when the socket cannot tell.
  virtual std::optional<std::uint64_t> unacknowledgedBytes() const = 0;

  bool responseClaimed = false;
  // The server itself answered a body it would not take; the handler's own answer is then dropped.
  bool bodyRefused = false;
};

}  // namespace kestrow
