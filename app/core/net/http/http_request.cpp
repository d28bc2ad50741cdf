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

void HttpRequest::abort() {
  _channel->abort();
}

void HttpRequest::onPeerGone(std::function<void()> gone) {
  _channel->watchPeerGone(std::move(gone));
}

std::optional<std::uint64_t> HttpRequest::unacknowledgedBytes() const {
  return _channel->unacknowledgedBytes();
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
      // Whole powers of two (up to the cap, and up to the announced length once the body has
      // reached half of it), allocated exactly through a fresh string: the budget then sees what is
      // really held, whatever sizes the reads come in.
      auto wanted = std::min(limit, std::max<std::size_t>(std::bit_ceil(body.size() + n), 4096));
      if (_head.contentLength && *_head.contentLength >= body.size() + n) {
        wanted = std::min<std::size_t>(wanted, static_cast<std::size_t>(*_head.contentLength));
      }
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

namespace {

// Where a full piece should end so that the next one starts on a whole UTF-8 character: before the
// last lead byte when its character is cut off, else at the piece's end.
std::size_t wholeCharacterEnd(const std::string& piece) {
  const std::size_t size = piece.size();
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto c = static_cast<unsigned char>(piece[size - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return length > back ? size - back : size;
  }
  return size;  // no lead byte near the end: not UTF-8, which the check then says
}

}  // namespace

asio::awaitable<TextPieces> HttpRequest::readAsPieces(std::size_t limit, std::size_t pieceBytes) {
  std::optional<RequestBodyError> refusal;
  const auto tooLarge = [&] {
    refusal.emplace(RequestBodyError::Kind::tooLarge,
                    "Request body larger than " + std::to_string(limit) + " bytes");
  };
  pieceBytes = std::max<std::size_t>(pieceBytes, 16);
  TextPieces pieces;
  std::size_t total = 0;
  std::size_t held = 0;
  std::size_t backSize = 0;  // what the last piece may hold (its capacity can be more)
  bool valid = true;
  TextMemory memory(*_channel);
  if (_head.contentLength && *_head.contentLength > limit) tooLarge();
  // A piece is taken as bytes arrive (never for the announced length, which a peer can set to the
  // cap and then send nothing): 4 KiB first, each one twice the last up to `pieceBytes`, and none
  // larger than what is announced to come.
  std::size_t nextSize = std::min<std::size_t>(4096, pieceBytes);
  const auto startPiece = [&](std::string carried) {
    std::size_t size = nextSize;
    nextSize = std::min(pieceBytes, 2 * nextSize);
    if (_head.contentLength && *_head.contentLength > total) {
      size = std::min<std::size_t>(size,
                                   static_cast<std::size_t>(*_head.contentLength - total) + carried.size());
    }
    size = std::max(size, carried.size() + 1);
    if (!memory.growTo(held + size)) {
      refusal.emplace(RequestBodyError::Kind::serverBusy, "Too many request bodies in progress");
      return false;
    }
    held += size;
    backSize = size;
    pieces.emplace_back().reserve(size);
    pieces.back().append(carried);
    return true;
  };
  char buffer[16 * 1024];
  while (!refusal) {
    auto read = _channel->readSome(buffer, sizeof buffer);
    const auto n = co_await std::move(read);
    if (n == 0) break;
    if (total + n > limit) {
      tooLarge();
      break;
    }
    total += n;
    std::size_t used = 0;
    while (used < n && !refusal) {
      if (pieces.empty() || pieces.back().size() == backSize) {
        if (!startPiece(std::string())) break;
      }
      auto& piece = pieces.back();
      const std::size_t take = std::min(backSize - piece.size(), n - used);
      piece.append(buffer + used, take);
      used += take;
      if (piece.size() < backSize) continue;
      // Full: checked now, and the next piece begins with the character this one would cut.
      const std::size_t end = wholeCharacterEnd(piece);
      if (end == piece.size()) {
        valid = valid && isValidUtf8(piece);
        continue;
      }
      std::string carried = piece.substr(end);
      piece.resize(end);
      valid = valid && isValidUtf8(piece);
      if (piece.empty()) pieces.pop_back();
      startPiece(std::move(carried));
    }
  }
  if (refusal) {
    pieces.clear();
    auto answer = refuseBody(*refusal);
    co_await std::move(answer);
    throw *refusal;
  }
  if (!pieces.empty() && pieces.back().size() < backSize) {
    valid = valid && isValidUtf8(pieces.back());
  }
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  if (!valid) throw RequestBodyError(RequestBodyError::Kind::notUtf8, "Request body is not UTF-8");
  co_return pieces;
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

asio::awaitable<bool> HttpRequest::sendFile(int fd, std::uint64_t offset, std::uint64_t size,
                                            std::function<void(std::uint64_t)> progress) {
  if (_channel->bodyRefused) co_return true;
  const bool sent = co_await _channel->sendFile(fd, offset, size, std::move(progress));
  co_return sent;
}

}  // namespace kestrow
