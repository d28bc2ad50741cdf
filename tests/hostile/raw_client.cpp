/*
 * Sends hand-built HTTP requests over plain TCP from a chosen loopback source address and reads
 * back what the receiver answers. A RawConnection owns one socket: its constructor binds and
 * connects, `send` writes until every byte is out or the peer is gone, and `readReply` gathers
 * bytes until the head's Content-Length is met, the peer closes, or one shared deadline passes.
 * The gathered bytes then go to `parseReply`. `exchange` runs connect, send and read once and
 * turns a refused connection into an empty Reply.
 */
#include "raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <system_error>

namespace kestrow::hostile {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno when called, so it must be built before any later call that could overwrite errno.
std::system_error lastError(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

sockaddr_in loopback(const std::string& address, int port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<std::uint16_t>(port));
  // inet_pton gives 1 only for valid dotted IPv4 text. This throws std::invalid_argument, which
  // `exchange` does not catch.
  if (::inet_pton(AF_INET, address.c_str(), &out.sin_addr) != 1) {
    throw std::invalid_argument("not an IPv4 address: " + address);
  }
  return out;
}

// A past deadline gives 0, so poll returns at once instead of getting a negative value, which
// would make it wait with no limit.
int remainingMillis(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The value of header `name` (lower case) in a response head, or "".
std::string headerValue(const std::string& head, const std::string& name) {
  // tolower maps byte for byte, so `lowered` has the same length as `head` and offsets found in it
  // index the original text.
  const std::string lowered = lower(head);
  // The leading "\r\n" keeps the status line out of the match and keeps a name that only ends
  // another header's name from matching.
  const auto at = lowered.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  // Skips "\r\n", the name and the colon. For "\r\ncontent-length: 12" found at offset `at`, start
  // is at + 17, the space after the colon.
  auto start = at + name.size() + 3;
  // Callers pass the head with its last "\r\n", so the final header also finds an end.
  const auto end = head.find("\r\n", start);
  while (start < end && head[start] == ' ') ++start;
  return head.substr(start, end - start);
}

}  // namespace

bool Reply::isJsonMessage() const {
  // With exceptions off, a body that is not JSON parses to a discarded value, which is not an
  // object, so this gives false instead of throwing.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  return json.is_object() && json.contains("message") && json["message"].is_string();
}

RawConnection::RawConnection(const std::string& source, int port, std::chrono::milliseconds timeout) {
  // SOCK_CLOEXEC keeps this socket out of any program this process later execs, such as the
  // receiver child.
  _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_fd < 0) throw lastError("socket");
  const int on = 1;
  // The port is picked at connect time, per destination: many connections from one source address.
  ::setsockopt(_fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  // A connect to a full backlog waits for this long at most.
  timeval limit{};
  // Splits milliseconds into seconds and microseconds: 2500 ms gives 2 s and 500000 µs.
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  limit.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Port 0 lets the kernel choose, and with the option above it chooses only at connect.
  const auto from = loopback(source, 0);
  const auto to = loopback("127.0.0.1", port);
  if (::bind(_fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    // Built before close so that close cannot replace the errno of the failed bind or connect.
    const auto error = lastError("connect from " + source);
    ::close(_fd);
    throw error;
  }
}

RawConnection::~RawConnection() {
  if (_fd >= 0) ::close(_fd);
}

// The moved-from object gets -1, so only one destructor closes the descriptor.
RawConnection::RawConnection(RawConnection&& other) noexcept : _fd(other._fd) {
  other._fd = -1;
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE in
    // the test process.
    const auto n = ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero count or any error other than EINTR, including the send time-out expiring, counts as
    // the receiver gone.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Reply RawConnection::readReply(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string data;
  std::size_t headEnd = std::string::npos;
  std::size_t wanted = std::string::npos;  // total bytes of head and body, once known
  Reply reply;
  char buffer[16 * 1024];
  for (;;) {
    if (headEnd == std::string::npos) {
      // Searches the whole buffer on each pass until the blank line arrives, and is skipped from
      // then on.
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const std::string head = data.substr(0, headEnd + 2);
        const std::string length = headerValue(head, "content-length");
        // A head ending at 40 with "Content-Length: 12" gives 40 + 4 + 12 = 56 bytes. Without the
        // header, `wanted` stays npos and only a close, an error or the deadline ends the loop.
        if (!length.empty()) wanted = headEnd + 4 + std::stoull(length);
      }
    }
    if (wanted != std::string::npos && data.size() >= wanted) break;
    pollfd entry{_fd, POLLIN, 0};
    // Every wait shares one deadline, so the whole read takes at most `timeout`.
    const int ready = ::poll(&entry, 1, remainingMillis(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      reply.timedOut = true;
      break;
    }
    const auto n = ::recv(_fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // closed or reset: whatever arrived before stands
    data.append(buffer, static_cast<std::size_t>(n));
  }
  // A time-out before a whole head yields status 0. A time-out after the head still parses what
  // came, possibly a short body.
  if (reply.timedOut && headEnd == std::string::npos) return reply;
  Reply parsed = parseReply(data);
  parsed.timedOut = reply.timedOut;
  return parsed;
}

Reply parseReply(const std::string& data) {
  Reply reply;
  const std::size_t headEnd = data.find("\r\n\r\n");
  // Anything not starting with "HTTP/", or without a blank line, stays status 0.
  if (headEnd == std::string::npos || data.compare(0, 5, "HTTP/") != 0) return reply;
  const std::string head = data.substr(0, headEnd + 2);
  const std::string length = headerValue(head, "content-length");
  const auto space = head.find(' ');
  // atoi reads the digits after the first space: "HTTP/1.1 404 Not Found" gives 404.
  reply.status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
  reply.contentType = headerValue(head, "content-type");
  // substr clamps the count to what arrived, so a short body is kept as it is. Without
  // Content-Length, everything after the head is the body.
  reply.body = data.substr(headEnd + 4, length.empty() ? std::string::npos : std::stoull(length));
  return reply;
}

bool RawConnection::endedByPeer(std::chrono::milliseconds timeout) {
  // POLLIN is also reported when the peer closes, because end of stream is readable; error and
  // hang-up bits are reported too. Any of these gives ready > 0.
  pollfd entry{_fd, POLLIN, 0};
  int ready;
  do {
    // After each EINTR the full timeout starts again.
    ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

std::string httpRequest(std::string_view method, std::string_view target, std::string_view body,
                        std::string_view extraHeaders) {
  std::string out;
  out.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  out.append("Connection: close\r\n");
  out.append(extraHeaders);
  // Compared case-insensitively. When the extra headers bring a Content-Length, Content-Type is
  // left out as well.
  if (lower(std::string(extraHeaders)).find("content-length:") == std::string::npos) {
    out.append("Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n");
  }
  out.append("\r\n").append(body);
  return out;
}

Reply exchange(const std::string& source, int port, const std::string& request,
               std::chrono::milliseconds timeout) {
  try {
    // The result of `send` is ignored, and the read shows what the receiver did. Only
    // std::system_error is caught here; an invalid source or a non-numeric Content-Length still
    // throws.
    RawConnection connection(source, port, timeout);
    connection.send(request);
    return connection.readReply(timeout);
  } catch (const std::system_error&) {
    return Reply{};
  }
}

}  // namespace kestrow::hostile
