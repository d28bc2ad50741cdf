#include "core/net/http/http_request.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <boost/asio/use_awaitable.hpp>

#include "core/net/http/request_channel.h"
#include "core/runtime/await.h"
#include "core/util/user_agent_analyzer.h"
#include "core/util/utf8.h"

namespace kestrow {

namespace asio = boost::asio;

HttpRequest::HttpRequest(Head head, std::shared_ptr<RequestChannel> channel)
    : _head(std::move(head)), _channel(std::move(channel)) {}

HttpRequest::~HttpRequest() = default;

std::optional<std::string> HttpRequest::queryParameter(const std::string& name) const {
  auto it = _head.query.find(name);
  if (it == _head.query.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> findHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  return findHeader(_head.headers, name);
}

asio::awaitable<std::size_t> HttpRequest::readSome(char* data, std::size_t size) {
  co_return co_await _channel->readSome(data, size);
}

asio::awaitable<std::size_t> HttpRequest::readChunk(char* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const auto n = co_await _channel->readSome(data + filled, size - filled);
    if (n == 0) break;
    filled += n;
  }
  co_return filled;
}

bool HttpRequest::bodyComplete() const {
  return _channel->bodyComplete();
}

namespace {

// What one body read whole holds of the shared budget; all of it goes back when the read ends.
class TextMemory {
 public:
  explicit TextMemory(RequestChannel& channel) : _channel(channel) {}
  ~TextMemory() { _channel.releaseTextMemory(_held); }
  TextMemory(const TextMemory&) = delete;
  TextMemory& operator=(const TextMemory&) = delete;

  bool growTo(std::size_t bytes) {
    if (bytes <= _held) return true;
    if (!_channel.reserveTextMemory(bytes - _held)) return false;
    _held = bytes;
    return true;
  }

 private:
  RequestChannel& _channel;
  std::size_t _held = 0;
};

}  // namespace

asio::awaitable<std::string> HttpRequest::readAsString(std::size_t limit) {
  std::optional<RequestBodyError> refusal;
  const auto tooLarge = [&] {
    refusal.emplace(RequestBodyError::Kind::tooLarge,
                    "Request body larger than " + std::to_string(limit) + " bytes");
  };
  std::string body;
  // Memory is taken as bytes arrive, never for the announced length: a peer can announce the cap
  // and then send nothing.
  TextMemory memory(*_channel);
  if (_head.contentLength && *_head.contentLength > limit) tooLarge();
  char buffer[16 * 1024];
  while (!refusal) {
    auto read = _channel->readSome(buffer, sizeof buffer);
    const auto n = co_await std::move(read);
    if (n == 0) break;
    if (body.size() + n > limit) {
      tooLarge();
      break;
    }
    if (body.size() + n > body.capacity()) {
      // Whole powers of two (up to the cap), allocated exactly through a fresh string: the budget
      // then sees what is really held, whatever sizes the reads come in.
      const auto wanted = std::min(limit, std::max<std::size_t>(std::bit_ceil(body.size() + n), 4096));
      if (!memory.growTo(wanted)) {
        refusal.emplace(RequestBodyError::Kind::serverBusy, "Too many request bodies in progress");
        break;
      }
      std::string larger;
      larger.reserve(wanted);
      larger.append(body);
      body.swap(larger);
    }
    body.append(buffer, n);
  }
  if (refusal) {
    body = std::string();
    auto answer = refuseBody(*refusal);
    co_await std::move(answer);
    throw *refusal;
  }
  if (!isValidUtf8(body))
    throw RequestBodyError(RequestBodyError::Kind::notUtf8, "Request body is not UTF-8");
  co_return body;
}

asio::awaitable<void> HttpRequest::refuseBody(const RequestBodyError& error) {
  if (_channel->responseClaimed) co_return;
  const bool busy = error.kind() == RequestBodyError::Kind::serverBusy;
  auto answer = respondJson(busy ? 503 : 413, std::nullopt,
                            busy ? "Server busy, try again later" : "Request body too large");
  co_await std::move(answer);
  _channel->bodyRefused = true;
}

bool HttpRequest::headersSent() const {
  return _channel->responseClaimed;
}

std::string HttpRequest::deviceInfo() const {
  const auto userAgent = header("user-agent");
  return userAgent ? UserAgentAnalyzer::label(*userAgent) : "Unknown";
}

bool HttpRequest::claimResponse() {
  if (_channel->bodyRefused) return false;
  if (_channel->responseClaimed) throw StateError("Header already sent");
  _channel->responseClaimed = true;
  return true;
}

asio::awaitable<void> HttpRequest::respond(int status, std::string contentType, std::string body,
                                           HeaderList extraHeaders) {
  if (!claimResponse()) co_return;
  extraHeaders.emplace(extraHeaders.begin(), "Content-Type", std::move(contentType));
  co_await _channel->writeResponse(status, extraHeaders, body);
}

asio::awaitable<void> HttpRequest::respondJson(int status, std::optional<nlohmann::ordered_json> body,
                                               std::optional<std::string> message) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  if (message) {
    json["message"] = *message;
  } else if (body) {
    json = std::move(*body);
  }
  // Peer-supplied text may hold invalid UTF-8; replace it rather than fail the answer.
  auto text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  KESTROW_AWAIT(respond(status, "application/json; charset=utf-8", std::move(text)));
}

asio::awaitable<void> HttpRequest::respondAsset(int status, std::string assetPath,
                                                std::optional<std::string> contentType) {
  if (_channel->responseClaimed && !_channel->bodyRefused) throw StateError("Header already sent");
  auto asset = _channel->loadAsset(assetPath);
  if (!asset) throw std::runtime_error("Missing asset " + assetPath);
  KESTROW_AWAIT(respond(status, contentType.value_or("text/html; charset=utf-8"), std::move(*asset)));
}

asio::awaitable<void> HttpRequest::respondImage(std::string assetPath) {
  if (_channel->responseClaimed && !_channel->bodyRefused) throw StateError("Header already sent");
  auto asset = _channel->loadAsset(assetPath);
  if (!asset) throw std::runtime_error("Missing asset " + assetPath);
  KESTROW_AWAIT(respond(200, "image/png; charset=utf-8", std::move(*asset)));
}

asio::awaitable<void> HttpRequest::startResponse(int status, std::string contentType,
                                                 std::uint64_t contentLength, HeaderList extraHeaders) {
  if (!claimResponse()) co_return;
  extraHeaders.emplace(extraHeaders.begin(), "Content-Type", std::move(contentType));
  co_await _channel->writeHead(status, extraHeaders, contentLength);
}

asio::awaitable<void> HttpRequest::writeBody(const char* data, std::size_t size) {
  if (_channel->bodyRefused) co_return;
  co_await _channel->writeBody(data, size);
}

asio::awaitable<bool> HttpRequest::sendFile(int fd, std::uint64_t offset, std::uint64_t size) {
  if (_channel->bodyRefused) co_return true;
  const bool sent = co_await _channel->sendFile(fd, offset, size);
  co_return sent;
}

}  // namespace kestrow
