#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kestrow::hostile {

using namespace std::chrono_literals;

// What came back for one request. `status` 0 means no answer: the receiver closed the connection, or
// nothing came within the time-out (`timedOut`).
struct Reply {
  int status = 0;
  std::string contentType;
  std::string body;
  bool timedOut = false;

  // The receiver's error form: a JSON object with a text "message".
  bool isJsonMessage() const;
};

// One TCP connection of a device, made from `source` (any address in 127.0.0.0/8, so that one test
// process plays many devices) to the receiver on 127.0.0.1. Bytes go out exactly as given, so requests
// may be as malformed as a test likes.
class RawConnection {
 public:
  // Throws std::system_error when the receiver does not take the connection.
  RawConnection(const std::string& source, int port, std::chrono::milliseconds timeout = 10s);
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection& operator=(RawConnection&&) = delete;
  RawConnection(const RawConnection&) = delete;

  // False once the receiver has gone (reset or closed its side).
  bool send(std::string_view bytes);
  Reply readReply(std::chrono::milliseconds timeout = 10s);
  // True as soon as the receiver answers or closes the connection; false when it is still silent
  // after `timeout`.
  bool endedByPeer(std::chrono::milliseconds timeout);
  int descriptor() const { return _fd; }

 private:
  int _fd = -1;
};

// A request with "Connection: close" and a Content-Length that matches `body` unless `extraHeaders`
// (each line ending in "\r\n") brings its own.
std::string httpRequest(std::string_view method, std::string_view target, std::string_view body = {},
                        std::string_view extraHeaders = {});

// Sends one request on a new connection and reads its reply. A connection the receiver refuses
// reads as no answer.
Reply exchange(const std::string& source, int port, const std::string& request,
               std::chrono::milliseconds timeout = 10s);

// The same over TLS, trusting whatever certificate the receiver shows (the tests judge availability,
// not identity). A handshake that fails reads as no answer.
Reply tlsExchange(const std::string& source, int port, const std::string& request,
                  std::chrono::milliseconds timeout = 10s);

// Reads the status, type and body from a whole answer as received.
Reply parseReply(const std::string& data);

}  // namespace kestrow::hostile
