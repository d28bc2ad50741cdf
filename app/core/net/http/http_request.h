#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/model/text_pieces.h"
#include "core/net/http/header_list.h"

namespace kestrow {

class RequestChannel;

// A second answer on one request. The message is "Header already sent".
class StateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A request body that a handler cannot take: too large for the cap it asked for (413), more than the
// memory the server has left for bodies read whole (503), or not UTF-8 where text was asked for
// (400). The server answers the first two itself, before the error reaches the handler.
class RequestBodyError : public std::runtime_error {
 public:
  enum class Kind { tooLarge, serverBusy, notUtf8 };
  RequestBodyError(Kind kind, const std::string& message) : std::runtime_error(message), _kind(kind) {}
  Kind kind() const { return _kind; }

 private:
  Kind _kind;
};

// One incoming request and its response: what every route handler reads and answers with (the
// request operations: ip, readAsString, respondJson, respondAsset, respondImage, deviceInfo).
//
// The server hands the request over as soon as its head has arrived; the body stays on the socket
// until the handler reads it, so uploads can stream to disk in chunks and nothing is held whole in
// memory unless a handler asks for it with readAsString. Every request is answered exactly once:
// a handler that returns or throws without answering gets a 500 from the server.
class HttpRequest {
 public:
  // Cap of readAsString unless the handler names another.
  static constexpr std::size_t defaultTextLimit = 16 * 1024 * 1024;

  struct Head {
    std::string method;
    std::string target;  // as in the request line
    std::string path;    // target without query and fragment
    std::map<std::string, std::string> query;
    HeaderList headers;  // names as received
    std::string remoteAddress;
    std::optional<std::uint64_t> contentLength;
    bool chunked = false;
    // SHA-256 of the certificate the client presented in the TLS handshake (as certificateFingerprint
    // gives it); none over plain HTTP or when the client presented none.
    std::optional<std::string> peerFingerprint;
  };

  HttpRequest(Head head, std::shared_ptr<RequestChannel> channel);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  const std::string& method() const { return _head.method; }
  const std::string& target() const { return _head.target; }
  const std::string& path() const { return _head.path; }
  // Decoded query parameters; a name given twice keeps its last value.
  const std::map<std::string, std::string>& query() const { return _head.query; }
  std::optional<std::string> queryParameter(const std::string& name) const;
  // First value of a header, name compared without case.
  std::optional<std::string> header(std::string_view name) const;
  // The remote end of the connection, dotted for IPv4.
  const std::string& ip() const { return _head.remoteAddress; }
  std::optional<std::uint64_t> contentLength() const { return _head.contentLength; }
  // The fingerprint of the client's own certificate: proof that the peer holds that identity's key.
  const std::optional<std::string>& peerFingerprint() const { return _head.peerFingerprint; }

  // Reads up to `size` body bytes; returns as soon as some have arrived, 0 once the body is complete.
  boost::asio::awaitable<std::size_t> readSome(char* data, std::size_t size);
  // Fills the buffer; fewer than `size` bytes only at the end of the body (0 when it is complete).
  boost::asio::awaitable<std::size_t> readChunk(char* data, std::size_t size);
  bool bodyComplete() const;
  // Drops the connection without an answer, ending a body read under way (a handler that gives up on
  // a peer that is too slow).
  void abort();
  // For a handler that holds a request open while a person decides: calls `gone` (on the server's
  // executor, at most once) when the peer closes its connection, or shuts its sending side, before
  // the answer has begun. Only once the body has been read; more bytes from the peer end the watch
  // (it is still there). Never called after the answer has begun or the server has stopped.
  void onPeerGone(std::function<void()> gone);
  // Bytes of the answer written so far that the client has not acknowledged yet: when it stays put
  // while bytes are queued, the client has stopped reading. None where the socket cannot tell.
  std::optional<std::uint64_t> unacknowledgedBytes() const;
  // The whole body as UTF-8 text. Throws RequestBodyError when it exceeds `limit` bytes (checked on
  // the announced length before anything is read), when the server's memory for such bodies is
  // spent, or when it is not valid UTF-8. In the first two cases the request has already been
  // answered (413, 503, closing the connection when body bytes are left unread) and the handler's
  // own answer is dropped.
  boost::asio::awaitable<std::string> readAsString(std::size_t limit = defaultTextLimit);
  // The same text in pieces of at most `pieceBytes` (each ending on a whole UTF-8 character), for a
  // reader that lets each piece go once read: a long body is then never copied to grow, nor held
  // whole next to what is built from it.
  boost::asio::awaitable<TextPieces> readAsPieces(std::size_t limit = defaultTextLimit,
                                                  std::size_t pieceBytes = 64 * 1024);

  bool headersSent() const;
  // The label of the client for display: "Browser (OS)", the one name known, or "Unknown" (also
  // without a user-agent header).
  std::string deviceInfo() const;

  // Answers with a whole body and ends the response. Throws StateError("Header already sent") on a
  // second answer.
  boost::asio::awaitable<void> respond(int status, std::string contentType, std::string body,
                                       HeaderList extraHeaders = {});
  // The JSON object {"message": message} when a message is given, else `body`, else {}.
  boost::asio::awaitable<void> respondJson(int status,
                                           std::optional<nlohmann::ordered_json> body = std::nullopt,
                                           std::optional<std::string> message = std::nullopt);
  // A text asset of the application's resources; content type "text/html; charset=utf-8" by default.
  boost::asio::awaitable<void> respondAsset(int status, std::string assetPath,
                                            std::optional<std::string> contentType = std::nullopt);
  // 200 with the bytes of an image asset.
  boost::asio::awaitable<void> respondImage(std::string assetPath);

  // A streamed answer of known length: the head now, then writeBody until `contentLength` bytes are
  // written, which ends the response. Throws StateError on a second answer.
  boost::asio::awaitable<void> startResponse(int status, std::string contentType, std::uint64_t contentLength,
                                             HeaderList extraHeaders = {});
  boost::asio::awaitable<void> writeBody(const char* data, std::size_t size);
  // Part of that body straight from an open file, copied by the kernel; false (nothing sent) where
  // the connection cannot, and the caller writes the bytes through writeBody instead. `progress`, when
  // set, hears of the bytes sent so far as they go.
  boost::asio::awaitable<bool> sendFile(int fd, std::uint64_t offset, std::uint64_t size,
                                        std::function<void(std::uint64_t)> progress = {});

 private:
  // False when the server has already answered a refused body: the handler's answer is dropped.
  bool claimResponse();
  boost::asio::awaitable<void> refuseBody(const RequestBodyError& error);

  Head _head;
  std::shared_ptr<RequestChannel> _channel;
};

}  // namespace kestrow
