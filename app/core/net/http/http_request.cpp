#include "core/net/http/http_request.h"

#include <strings.h>
#include <boost/asio/use_awaitable.hpp>

#include "core/net/http/request_channel.h"
#include "core/util/utf8.h"
#include "core/util/user_agent_analyzer.h"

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

asio::awaitable<std::string> HttpRequest::readAsString(std::size_t limit) {
  const auto tooLarge = [&] {
    return RequestBodyError(RequestBodyError::Kind::tooLarge,
                            "Request body larger than " + std::to_string(limit) + " bytes");
  };
  if (_head.contentLength && *_head.contentLength > limit) throw tooLarge();
  std::string body;
  if (_head.contentLength) body.reserve(static_cast<std::size_t>(*_head.contentLength));
  char buffer[16 * 1024];
  for (;;) {
    const auto n = co_await _channel->readSome(buffer, sizeof buffer);
    if (n == 0) break;
    if (body.size() + n > limit) throw tooLarge();
    body.append(buffer, n);
  }
  if (!isValidUtf8(body))
    throw RequestBodyError(RequestBodyError::Kind::notUtf8, "Request body is not UTF-8");
  co_return body;
}

bool HttpRequest::headersSent() const {
  return _channel->responseClaimed;
}

std::string HttpRequest::deviceInfo() const {
  const auto userAgent = header("user-agent");
  return userAgent ? UserAgentAnalyzer::label(*userAgent) : "Unknown";
}

void HttpRequest::claimResponse() {
  if (_channel->responseClaimed) throw StateError("Header already sent");
  _channel->responseClaimed = true;
}

asio::awaitable<void> HttpRequest::respond(int status, std::string contentType, std::string body,
                                           HeaderList extraHeaders) {
  claimResponse();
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
  co_await respond(status, "application/json; charset=utf-8", std::move(text));
}

asio::awaitable<void> HttpRequest::respondAsset(int status, std::string assetPath,
                                                std::optional<std::string> contentType) {
  if (_channel->responseClaimed) throw StateError("Header already sent");
  auto asset = _channel->loadAsset(assetPath);
  if (!asset) throw std::runtime_error("Missing asset " + assetPath);
  co_await respond(status, contentType.value_or("text/html; charset=utf-8"), std::move(*asset));
}

asio::awaitable<void> HttpRequest::respondImage(std::string assetPath) {
  if (_channel->responseClaimed) throw StateError("Header already sent");
  auto asset = _channel->loadAsset(assetPath);
  if (!asset) throw std::runtime_error("Missing asset " + assetPath);
  co_await respond(200, "image/png; charset=utf-8", std::move(*asset));
}

asio::awaitable<void> HttpRequest::startResponse(int status, std::string contentType,
                                                 std::uint64_t contentLength, HeaderList extraHeaders) {
  claimResponse();
  extraHeaders.emplace(extraHeaders.begin(), "Content-Type", std::move(contentType));
  co_await _channel->writeHead(status, extraHeaders, contentLength);
}

asio::awaitable<void> HttpRequest::writeBody(const char* data, std::size_t size) {
  co_await _channel->writeBody(data, size);
}

}  // namespace kestrow
