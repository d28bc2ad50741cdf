// The transfer server under a hostile device on the LAN: connections, slow heads and bodies, and
// memory held by unfinished bodies. Several devices are played by client sockets bound to chosen
// 127.0.0.x source addresses.

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <thread>

#include "core/net/http/http_request.h"
#include "core/net/http/simple_server.h"
#include "core/net/http/tls_util.h"
#include "support/wait.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Generous: every test below waits for an outcome, this only keeps a broken server from hanging it.
constexpr auto outcomeLimit = 10s;

// One TCP connection from a device with the given source address, in TLS when asked.
class Peer {
 public:
  Peer(const std::string& source, int port, bool tls = false) : _socket(_context) {
    _socket.open(asio::ip::tcp::v4());
    _socket.bind({asio::ip::make_address(source), 0});
    _socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    if (tls) {
      _tlsContext = makeClientTlsContext(nullptr);
      _tls.emplace(_socket, *_tlsContext);
      _tls->handshake(asio::ssl::stream_base::client);
    }
  }

  // False once the server has dropped the connection.
  bool send(std::string_view bytes) {
    boost::system::error_code ec;
    if (_tls) {
      asio::write(*_tls, asio::buffer(bytes.data(), bytes.size()), ec);
    } else {
      asio::write(_socket, asio::buffer(bytes.data(), bytes.size()), ec);
    }
    return !ec;
  }

  struct Outcome {
    std::string received;
    bool closed = false;
  };
  // Reads until the server closes the connection or `limit` passes.
  Outcome readUntilClosed(std::chrono::milliseconds limit = outcomeLimit) {
    Outcome outcome;
    std::array<char, 4096> buffer;
    std::function<void()> readMore = [&] {
      auto done = [&](boost::system::error_code ec, std::size_t n) {
        outcome.received.append(buffer.data(), n);
        if (ec) {
          outcome.closed = true;
          _context.stop();
        } else {
          readMore();
        }
      };
      if (_tls) {
        _tls->async_read_some(asio::buffer(buffer), done);
      } else {
        _socket.async_read_some(asio::buffer(buffer), done);
      }
    };
    readMore();
    _context.restart();
    _context.run_for(limit);
    if (!outcome.closed) {
      _socket.cancel();
      _context.restart();
      _context.run();
    }
    return outcome;
  }

  // Reads one whole answer of a kept-alive connection (head and a Content-Length body).
  std::string readAnswer() {
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
      const auto headEnd = text.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        const auto lengthAt = text.find("Content-Length: ");
        const auto length = lengthAt < headEnd ? std::stoul(text.substr(lengthAt + 16)) : 0;
        if (text.size() >= headEnd + 4 + length) return text;
      }
      boost::system::error_code ec;
      const auto n =
          _tls ? _tls->read_some(asio::buffer(buffer), ec) : _socket.read_some(asio::buffer(buffer), ec);
      if (ec) return text;
      text.append(buffer.data(), n);
    }
  }

 private:
  asio::io_context _context;
  asio::ip::tcp::socket _socket;
  std::shared_ptr<asio::ssl::context> _tlsContext;
  std::optional<asio::ssl::stream<asio::ip::tcp::socket&>> _tls;
};

std::string statusLine(const std::string& response) {
  return response.substr(0, response.find("\r\n"));
}

std::string bodyOf(const std::string& response) {
  const auto end = response.find("\r\n\r\n");
  return end == std::string::npos ? "" : response.substr(end + 4);
}

std::string post(const std::string& path, std::size_t contentLength, const std::string& extra = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(contentLength) +
         "\r\n" + extra + "\r\n";
}

const std::string infoRequest = "GET /info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

class SimpleServerLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.start(); }
  void TearDown() override {
    if (server) loop.callSync([&] { server->close(); });
    loop.stop();
  }

  void start(ServerOptions options) {
    server = loop.callSync([&] {
      auto bound =
          SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", 0,
                             tls ? std::optional(testing::sharedIdentity().credentials) : std::nullopt);
      return SimpleServer::start(std::move(bound), routes(), std::move(options));
    });
  }

  // Routes shaped like the real ones: the JSON route answers every failure 400 on its own.
  static SimpleServerRouteBuilder routes() {
    SimpleServerRouteBuilder routes;
    routes.get("/info", [](HttpRequest& r) -> asio::awaitable<void> {
      auto answer = r.respond(200, "text/plain", "Quiet Fox");
      co_await std::move(answer);
    });
    routes.post("/json", [](HttpRequest& r) -> asio::awaitable<void> {
      std::string text;
      bool failed = false;
      try {
        auto read = r.readAsString(100 * 1024);
        text = co_await std::move(read);
      } catch (const std::exception&) {
        failed = true;
      }
      auto answer = failed ? r.respondJson(400, std::nullopt, "Request body malformed")
                           : r.respond(200, "text/plain", std::to_string(text.size()));
      co_await std::move(answer);
    });
    // Streams the body like an upload; pauses once to play a handler busy with its own work.
    routes.post("/upload", [](HttpRequest& r) -> asio::awaitable<void> {
      std::vector<char> buffer(64 * 1024);
      std::size_t total = 0;
      bool paused = false;
      for (;;) {
        auto read = r.readSome(buffer.data(), buffer.size());
        const auto n = co_await std::move(read);
        if (n == 0) break;
        total += n;
        if (!paused && r.queryParameter("pause")) {
          paused = true;
          asio::steady_timer timer(co_await asio::this_coro::executor, 1s);
          auto wait = timer.async_wait(asio::use_awaitable);
          co_await std::move(wait);
        }
      }
      auto answer = r.respond(200, "text/plain", std::to_string(total));
      co_await std::move(answer);
    });
    return routes;
  }

  std::string exchange(const std::string& source, const std::string& request) {
    Peer peer(source, server->port());
    peer.send(request);
    return peer.readUntilClosed().received;
  }

  bool waitForHeldTextMemory(const std::function<bool(std::size_t)>& condition) {
    return testing::waitUntil(
        [&] { return condition(loop.callSync([&] { return server->heldTextMemory(); })); }, outcomeLimit);
  }

  CoreLoop loop;
  std::shared_ptr<SimpleServer> server;
  bool tls = false;
};

// The deadlines hold alike over plain connections and TLS.
class SimpleServerDeadlinesTest : public SimpleServerLimitsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    tls = GetParam();
    SimpleServerLimitsTest::SetUp();
  }
};

INSTANTIATE_TEST_SUITE_P(PlainAndTls, SimpleServerDeadlinesTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tls" : "plain"; });

TEST_F(SimpleServerLimitsTest, device_holding_many_idle_connections_does_not_lock_out_another_device) {
  ServerOptions options;
  options.maxConnections = 8;
  options.maxConnectionsPerAddress = 3;
  start(options);
  std::vector<std::unique_ptr<Peer>> hog;
  for (int i = 0; i < 8; ++i) hog.push_back(std::make_unique<Peer>("127.0.0.2", server->port()));

  const auto refused = hog[3]->readUntilClosed();
  EXPECT_TRUE(refused.closed) << "a connection over the device's cap is closed at once";
  EXPECT_EQ(refused.received, "");

  EXPECT_EQ(statusLine(exchange("127.0.0.3", infoRequest)), "HTTP/1.1 200 OK")
      << "another device is still served";
  ASSERT_TRUE(hog[0]->send(infoRequest));
  EXPECT_EQ(statusLine(hog[0]->readUntilClosed().received), "HTTP/1.1 200 OK")
      << "the device's admitted connections are served too";
  hog.clear();
  ASSERT_TRUE(testing::waitUntil(
      [&] { return loop.callSync([&] { return server->openConnections(); }) == 0; }, outcomeLimit));
  EXPECT_EQ(statusLine(exchange("127.0.0.2", infoRequest)), "HTTP/1.1 200 OK")
      << "slots the device gave back are its own again";
}

TEST_P(SimpleServerDeadlinesTest, request_head_trickled_a_byte_at_a_time_is_dropped_at_the_head_deadline) {
  ServerOptions options;
  options.headerTimeout = 300ms;
  start(options);
  Peer peer("127.0.0.2", server->port(), tls);
  // Each byte comes well within any per-read limit; only the deadline of the whole head stops it.
  const std::string head =
      "GET /info HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(400, 'p') + "\r\n\r\n";
  bool dropped = false;
  for (char byte : head) {
    if (!peer.send(std::string_view(&byte, 1))) {
      dropped = true;
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  const auto outcome = peer.readUntilClosed();
  EXPECT_TRUE(dropped || outcome.closed);
  EXPECT_EQ(outcome.received, "") << "the head never completed, so nothing is answered";
}

// A connection that never starts its TLS handshake (or never finishes it) holds its slot no longer
// than a head would; one that speaks no TLS at all is dropped at once.
TEST_F(SimpleServerLimitsTest, tls_connection_that_never_shakes_hands_is_dropped_at_the_head_deadline) {
  tls = true;
  ServerOptions options;
  options.headerTimeout = 300ms;
  start(options);
  // Timed from before the connection exists: the server's deadline starts after that, so the drop
  // comes no sooner than the whole deadline later, however busy the machine.
  const auto started = std::chrono::steady_clock::now();
  Peer silent("127.0.0.2", server->port());
  const auto outcome = silent.readUntilClosed();
  EXPECT_TRUE(outcome.closed);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(outcome.received, "");

  Peer plain("127.0.0.3", server->port());
  ASSERT_TRUE(plain.send(infoRequest));
  const auto refused = plain.readUntilClosed(2s);
  EXPECT_TRUE(refused.closed) << "a plain request to the TLS port ends the connection";
  EXPECT_EQ(refused.received.find("200 OK"), std::string::npos);
}

TEST_P(SimpleServerDeadlinesTest, idle_kept_alive_connection_is_closed_after_the_idle_timeout) {
  ServerOptions options;
  options.idleTimeout = 200ms;
  options.headerTimeout = 60s;
  start(options);
  // Pauses shorter than the limit, together longer than it, never close the connection. Each pause is
  // timed from before the request ahead of it was sent (the server's quiet time began later) to after
  // the next one was: a pause measured under the limit was one for the server too. A machine too busy to keep
  // a pause under the limit leaves the attempt proving nothing, and it is made again.
  constexpr auto request = "GET /info HTTP/1.1\r\nHost: x\r\n\r\n";
  std::unique_ptr<Peer> peer;
  std::chrono::steady_clock::time_point lastSent;
  bool proven = false;
  for (int attempt = 0; attempt < 5 && !proven; ++attempt) {
    peer = std::make_unique<Peer>("127.0.0.2", server->port(), tls);
    proven = true;
    for (int i = 0; i < 5 && proven; ++i) {
      if (i > 0) std::this_thread::sleep_for(120ms);
      const auto sending = std::chrono::steady_clock::now();
      const bool sent = peer->send(request);
      const bool shortPause = i == 0 || std::chrono::steady_clock::now() - lastSent < 200ms;
      lastSent = sending;
      const bool answered = sent && statusLine(peer->readAnswer()) == "HTTP/1.1 200 OK";
      if (!shortPause) {
        proven = false;
      } else {
        ASSERT_TRUE(answered) << "request " << i << " after a pause shorter than the limit";
      }
    }
  }
  ASSERT_TRUE(proven) << "the machine never kept a pause under the limit";
  // The last request was sent before the quiet time that ends the connection began.
  const auto outcome = peer->readUntilClosed();
  EXPECT_TRUE(outcome.closed) << "an idle kept-alive connection does not hold its slot for the head deadline";
  EXPECT_GE(std::chrono::steady_clock::now() - lastSent, 200ms);
  EXPECT_EQ(outcome.received, "");
}

TEST_P(SimpleServerDeadlinesTest, body_trickled_below_the_minimum_rate_is_dropped) {
  ServerOptions options;
  options.minBodyBytesPerSecond = 1000;
  options.bodyRateWindow = 300ms;
  start(options);
  Peer peer("127.0.0.2", server->port(), tls);
  ASSERT_TRUE(peer.send(post("/upload", 1000)));
  // Ten bytes a second: every read makes progress long before the idle limit.
  bool dropped = false;
  for (int i = 0; i < 100 && !dropped; ++i) {
    dropped = !peer.send("x");
    std::this_thread::sleep_for(100ms);
  }
  const auto outcome = peer.readUntilClosed(dropped ? 1s : outcomeLimit);
  EXPECT_TRUE(dropped || outcome.closed);
  EXPECT_EQ(outcome.received.find("200 OK"), std::string::npos);
}

TEST_P(SimpleServerDeadlinesTest,
       upload_at_pace_is_never_cut_even_when_the_handler_pauses_longer_than_the_window) {
  ServerOptions options;
  options.minBodyBytesPerSecond = 1000;
  options.bodyRateWindow = 300ms;
  start(options);
  Peer peer("127.0.0.2", server->port(), tls);
  constexpr std::size_t size = 4 * 1024 * 1024;
  ASSERT_TRUE(peer.send(post("/upload?pause=1", size, "Connection: close\r\n")));
  // Bursts with gaps shorter than the window, each far above the rate.
  const std::string burst(256 * 1024, 'u');
  for (std::size_t sent = 0; sent < size; sent += burst.size()) {
    ASSERT_TRUE(peer.send(burst));
    std::this_thread::sleep_for(50ms);
  }
  const auto answer = peer.readUntilClosed().received;
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
  EXPECT_EQ(bodyOf(answer), std::to_string(size));
}

TEST_F(SimpleServerLimitsTest,
       unfinished_json_bodies_share_a_budget_that_refuses_a_new_body_until_they_finish) {
  ServerOptions options;
  options.textBodyBudget = 64 * 1024;
  start(options);
  const auto held = [&] { return loop.callSync([&] { return server->heldTextMemory(); }); };
  {
    Peer announcer("127.0.0.4", server->port());
    ASSERT_TRUE(announcer.send(post("/json", 90 * 1024) + "[" + std::string(99, ' ')));
    ASSERT_TRUE(waitForHeldTextMemory([](std::size_t bytes) { return bytes > 0; }));
    EXPECT_LE(held(), 4096u) << "an announced length takes nothing up front, only bytes that arrived";
  }
  ASSERT_TRUE(waitForHeldTextMemory([](std::size_t bytes) { return bytes == 0; }))
      << "a dropped connection gives its memory back";

  constexpr std::size_t length = 64 * 1024;  // the whole budget
  Peer holder("127.0.0.2", server->port());
  ASSERT_TRUE(holder.send(post("/json", length, "Connection: close\r\n") + std::string(length - 1, 'a')));
  ASSERT_TRUE(waitForHeldTextMemory([&](std::size_t bytes) { return bytes >= length - 1; }));

  const std::string small = post("/json", 100, "Connection: close\r\n") + "[" + std::string(98, ' ') + "]";
  const auto refused = exchange("127.0.0.3", small);
  EXPECT_EQ(statusLine(refused), "HTTP/1.1 503 Service Unavailable");
  EXPECT_EQ(bodyOf(refused), R"({"message":"Server busy, try again later"})");

  ASSERT_TRUE(holder.send("a"));
  EXPECT_EQ(bodyOf(holder.readUntilClosed().received), std::to_string(length)) << "the holder finishes";
  ASSERT_TRUE(waitForHeldTextMemory([](std::size_t bytes) { return bytes == 0; }));
  EXPECT_EQ(statusLine(exchange("127.0.0.3", small)), "HTTP/1.1 200 OK");
}

TEST_F(SimpleServerLimitsTest, over_limit_body_answers_413_and_over_limit_head_431_readable_by_the_client) {
  ServerOptions options;
  options.maxHeaderBytes = 1024;
  start(options);
  std::string chunked = "POST /json HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 15; ++i) chunked += "2000\r\n" + std::string(0x2000, 'c') + "\r\n";
  chunked += "0\r\n\r\n";
  struct Case {
    std::string name;
    std::string request;
    std::string status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"announced body over the cap", post("/json", 200 * 1024) + std::string(1000, 'a'),
       "HTTP/1.1 413 Payload Too Large", R"({"message":"Request body too large"})"},
      {"chunked body growing over the cap", chunked, "HTTP/1.1 413 Payload Too Large",
       R"({"message":"Request body too large"})"},
      {"head over the limit",
       "GET /info HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(4096, 'p') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large", R"({"message":"Request header fields too large"})"},
  };
  for (const auto& c : cases) {
    const auto answer = exchange("127.0.0.2", c.request);
    EXPECT_EQ(statusLine(answer), c.status) << c.name;
    EXPECT_EQ(bodyOf(answer), c.body) << c.name;
  }
}

}  // namespace
}  // namespace kestrow
