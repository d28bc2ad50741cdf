/*
 * Tests the HTTP server over loopback: routing, JSON and text answers, body limits and UTF-8
 * checks, handler failures, logging of dropped requests, concurrency, keep-alive, TLS, and
 * streamed answers. Each test starts a CoreLoop, then binds and starts a server on a free port
 * inside that loop, and closes it in TearDown before the loop stops. Clients are raw Asio sockets,
 * the rawExchange helper, or curl and openssl run through runCommand. Handlers are coroutines that
 * read the request through HttpRequest and answer it. Anything the server or a handler changes is
 * read back through loop.callSync or through atomics and promises.
 */
#include "core/net/http/simple_server.h"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/net/http/http_request.h"
#include "core/runtime/await.h"
#include "core/runtime/clock.h"
#include "core/runtime/logger.h"
#include "core/util/utf8.h"
#include "support/wait.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::rawExchange;
using testing::runCommand;

class SimpleServerTest : public ::testing::Test {
 protected:
  // The loop has to run before start(), because start() does its work inside the loop through
  // callSync.
  void SetUp() override { loop.start(); }
  // The server is closed inside the loop, and before the loop stops, so that its listener and open
  // connections are shut while the loop still runs.
  void TearDown() override {
    if (server) loop.callSync([&] { server->close(); });
    loop.stop();
  }

  // Port 0 lets the system choose a free port, which tests read later through server->port(). A
  // tls of nullopt serves plain HTTP. A bind that fails throws out of callSync, as the bind tests
  // further down check by calling bind directly.
  void start(SimpleServerRouteBuilder routes, std::optional<TlsCredentials> tls = std::nullopt,
             ServerOptions options = {}) {
    server = loop.callSync([&] {
      auto bound = SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", 0, tls);
      return SimpleServer::start(std::move(bound), std::move(routes), std::move(options));
    });
  }

  std::string get(const std::string& requestLine, const std::string& extra = "") {
    // Connection: close asks the server to end the connection after its answer. Each line in
    // `extra` must end in CRLF, because the final CRLF here ends the head.
    return rawExchange(server->port(), requestLine + "\r\nHost: x\r\nConnection: close\r\n" + extra + "\r\n");
  }

  // POSTs `bodyText` with its length announced, or in one chunk without it, and returns the answer.
  std::string postText(const std::string& path, const std::string& bodyText, bool announceLength) {
    std::string head = "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (announceLength) {
      // For example, "héllo" is six bytes in UTF-8, so its head says Content-Length: 6.
      head += "Content-Length: " + std::to_string(bodyText.size()) + "\r\n\r\n" + bodyText;
    } else {
      char size[16];
      // Chunk sizes are hexadecimal. A body of 17 bytes goes out as "11", CRLF, the 17 bytes,
      // CRLF, then the terminating zero chunk.
      std::snprintf(size, sizeof size, "%zx", bodyText.size());
      head += "Transfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + bodyText + "\r\n0\r\n\r\n";
    }
    return rawExchange(server->port(), head);
  }

  // With no CRLF, find returns npos and substr keeps the whole text, so an empty reply gives "".
  static std::string statusLine(const std::string& response) {
    return response.substr(0, response.find("\r\n"));
  }
  static std::string body(const std::string& response) {
    // The text is returned as it came, with no de-chunking, so it is only compared against answers
    // that carry a length.
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? "" : response.substr(end + 4);
  }

  // The minutes of the log's summaries, for the servers given it: outlives the loop.
  FakeClock clock;
  CoreLoop loop;
  // start() replaces this. The test that logs dropped requests starts several servers in turn,
  // closing each before the next.
  std::shared_ptr<SimpleServer> server;
};

// gcc 12 cannot brace-initialise JSON from string literals inside coroutines; build it outside.
template <class V>
nlohmann::ordered_json object(const std::string& key, V value) {
  // ordered_json keeps keys in insertion order, which the /twice check relies on ({"b":1,"a":2}).
  nlohmann::ordered_json json;
  json[key] = value;
  return json;
}

SimpleServerRouteBuilder infoAndRegisterRoutes(std::string* lastQuery = nullptr) {
  SimpleServerRouteBuilder routes;
  routes.get("/api/Zephrin/v2/info", [lastQuery](HttpRequest& request) -> asio::awaitable<void> {
    if (lastQuery) *lastQuery = request.queryParameter("fingerprint").value_or("<none>");
    KESTROW_AWAIT(request.respondJson(200, object("alias", "Quiet Fox")));
  });
  routes.post("/api/Zephrin/v2/register", [](HttpRequest& request) -> asio::awaitable<void> {
    auto text = co_await request.readAsString();
    KESTROW_AWAIT(request.respondJson(200, object("echo", text)));
  });
  return routes;
}

TEST_F(SimpleServerTest, only_exact_method_and_path_reach_a_handler_everything_else_is_not_found) {
  std::string lastQuery;
  start(infoAndRegisterRoutes(&lastQuery));
  struct Case {
    std::string requestLine;
    std::string expectedStatus;
  };
  // Matching is exact in method, case and path: a lowercase "get", a trailing slash and "zephrin"
  // in lower case all give 404.
  const std::vector<Case> cases = {
      {"GET /api/Zephrin/v2/info HTTP/1.1", "HTTP/1.1 200 OK"},
      {"GET /api/Zephrin/v2/info?fingerprint=AB%20C&x=1 HTTP/1.1", "HTTP/1.1 200 OK"},
      {"POST /api/Zephrin/v2/info HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"GET /api/Zephrin/v2/register HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"PUT /api/Zephrin/v2/info HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"OPTIONS /api/Zephrin/v2/info HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"DELETE /api/Zephrin/v2/info HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"get /api/Zephrin/v2/info HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"GET /api/Zephrin/v2/info/ HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"GET /api/zephrin/v2/info HTTP/1.1", "HTTP/1.1 404 Not Found"},
      {"GET /nothing HTTP/1.1", "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) {
    const auto response = get(c.requestLine);
    EXPECT_EQ(statusLine(response), c.expectedStatus) << c.requestLine;
    // Unmatched requests get a plain-text body, not the JSON message that other failures carry.
    if (c.expectedStatus.ends_with("404 Not Found")) {
      EXPECT_EQ(body(response), "Not found") << c.requestLine;
      EXPECT_NE(response.find("Content-Type: text/plain; charset=utf-8"), std::string::npos);
    }
  }
  // Only the second case carries a fingerprint, and later requests never reach a handler, so the
  // value it left stays. "AB%20C" decodes to "AB C", and the extra x=1 does not stop the route
  // from matching.
  EXPECT_EQ(lastQuery, "AB C") << "the query is decoded and plays no part in matching";
}

TEST_F(SimpleServerTest, head_request_is_answered_not_found_without_a_body) {
  start(infoAndRegisterRoutes());
  // HEAD is not registered, so it is not found, and the answer carries no body even though a GET
  // 404 has "Not found".
  const auto response = get("HEAD /api/Zephrin/v2/info HTTP/1.1");
  EXPECT_EQ(statusLine(response), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(body(response), "");
}

TEST_F(SimpleServerTest, respond_json_writes_empty_object_message_or_body_and_refuses_a_second_answer) {
  // Shared, so the copy of the lambda that the server owns writes to the same string the test
  // reads.
  auto secondAnswerError = std::make_shared<std::string>();
  SimpleServerRouteBuilder routes;
  // A status alone writes "{}".
  routes.get("/empty", [](HttpRequest& r) -> asio::awaitable<void> { co_await r.respondJson(200); });
  routes.get("/message", [](HttpRequest& r) -> asio::awaitable<void> {
    // When a message is given, the body is {"message": ...} only, and the object passed along does
    // not appear.
    KESTROW_AWAIT(r.respondJson(403, object("ignored", true), "Invalid token"));
  });
  routes.get("/twice", [secondAnswerError](HttpRequest& r) -> asio::awaitable<void> {
    auto json = object("b", 1);
    json["a"] = 2;
    co_await r.respondJson(200, json);
    // A second answer throws StateError once the head has gone out. The first answer stays the
    // only one on the wire.
    try {
      co_await r.respondJson(500);
    } catch (const StateError& e) {
      *secondAnswerError = e.what();
    }
  });
  start(std::move(routes));

  auto empty = get("GET /empty HTTP/1.1");
  EXPECT_EQ(statusLine(empty), "HTTP/1.1 200 OK");
  EXPECT_EQ(body(empty), "{}");
  EXPECT_NE(empty.find("Content-Type: application/json; charset=utf-8"), std::string::npos);

  auto message = get("GET /message HTTP/1.1");
  EXPECT_EQ(statusLine(message), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(body(message), R"({"message":"Invalid token"})");

  auto twice = get("GET /twice HTTP/1.1");
  EXPECT_EQ(body(twice), R"({"b":1,"a":2})") << "key order is kept and nothing is written after the answer";
  EXPECT_EQ(*secondAnswerError, "Header already sent");
}

TEST_F(SimpleServerTest, text_body_over_the_cap_is_refused_413_and_invalid_utf8_400) {
  SimpleServerRouteBuilder routes;
  routes.post("/text", [](HttpRequest& r) -> asio::awaitable<void> {
    // The cap is 16 bytes. Going over it gives 413, and bytes that are not UTF-8 give 400, both
    // before the handler's own answer.
    auto text = co_await r.readAsString(16);
    KESTROW_AWAIT(r.respondJson(200, object("text", text)));
  });
  start(std::move(routes));
  const auto post = [&](const std::string& bodyText, bool announceLength = true) {
    return postText("/text", bodyText, announceLength);
  };
  EXPECT_EQ(body(post("héllo")), R"({"text":"héllo"})");
  EXPECT_EQ(statusLine(post(std::string(17, 'a'))), "HTTP/1.1 413 Payload Too Large");
  EXPECT_EQ(statusLine(post(std::string(17, 'a'), false)), "HTTP/1.1 413 Payload Too Large")
      << "a chunked body without announced length is capped while reading";
  // 0xC3 opens a two-byte sequence, and '(' is not a continuation byte, so the body is not UTF-8.
  auto bad = post("ab\xC3(");
  EXPECT_EQ(statusLine(bad), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(body(bad), R"({"message":"Request body malformed"})");
}

TEST_F(SimpleServerTest, text_read_in_pieces_splits_only_between_characters_and_keeps_the_same_limits) {
  SimpleServerRouteBuilder routes;
  routes.post("/pieces", [](HttpRequest& r) -> asio::awaitable<void> {
    // The total cap is 64 bytes, and each piece is at most 16 bytes. The handler records whether
    // every piece is non-empty, within 16 bytes and valid UTF-8 by itself.
    auto read = r.readAsPieces(64, 16);
    TextPieces pieces = co_await std::move(read);
    std::string joined;
    std::string sizes;
    bool whole = true;
    for (const auto& piece : pieces) {
      joined += piece;
      sizes += std::to_string(piece.size()) + " ";
      whole = whole && !piece.empty() && piece.size() <= 16 && isValidUtf8(piece);
    }
    nlohmann::ordered_json answer;
    answer["text"] = joined;
    answer["whole"] = whole;
    answer["sizes"] = sizes;
    KESTROW_AWAIT(r.respondJson(200, std::move(answer)));
  });
  start(std::move(routes));
  const auto post = [&](const std::string& bodyText, bool announceLength) {
    return postText("/pieces", bodyText, announceLength);
  };
  // Characters of two, three and four bytes lie across every boundary of 16-byte pieces.
  const std::vector<std::string> texts = {"", "short",
                                          std::string(15, 'a') + "é" + std::string(14, 'b') + "€" + "𝄞𝄞x",
                                          std::string(13, 'a') + "𝄞" + std::string(12, 'c') + "日本語"};
  // In the third text, 15 'a' are followed by é at bytes 15–16, so cutting at 16 would split it
  // and the first piece has to end at 15. It totals 43 bytes. The fourth text puts a four-byte
  // character at bytes 13–16 and totals 38 bytes. Both are under the 64-byte cap.
  for (const bool announced : {true, false}) {
    for (const auto& text : texts) {
      const auto answer = post(text, announced);
      ASSERT_EQ(statusLine(answer), "HTTP/1.1 200 OK") << text;
      const auto json = nlohmann::json::parse(body(answer));
      EXPECT_EQ(json["text"], text);
      EXPECT_TRUE(json["whole"].get<bool>()) << "pieces " << json["sizes"].get<std::string>();
    }
    // 65 bytes is one byte over the 64-byte total cap.
    EXPECT_EQ(statusLine(post(std::string(65, 'a'), announced)), "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(statusLine(post(std::string(15, 'a') + "\xE2\x82", announced)), "HTTP/1.1 400 Bad Request")
        << "a character cut off at the end is not UTF-8";
    // The bad pair lies past the first 16-byte piece, yet the request as a whole is answered 400.
    EXPECT_EQ(statusLine(post(std::string(20, 'a') + "\xC3(", announced)), "HTTP/1.1 400 Bad Request");
  }
}

TEST_F(SimpleServerTest, handler_that_fails_or_forgets_to_answer_still_gets_a_500) {
  SimpleServerRouteBuilder routes;
  routes.get("/throws", [](HttpRequest&) -> asio::awaitable<void> {
    // The co_return after the throw makes the lambda a coroutine, so the exception is raised while
    // the server runs the handler, not when it is called.
    throw std::runtime_error("boom");
    co_return;
  });
  // Returns without answering, so any answer the client gets has to come from the server itself.
  routes.get("/silent", [](HttpRequest&) -> asio::awaitable<void> { co_return; });
  start(std::move(routes));
  for (const auto* path : {"/throws", "/silent"}) {
    auto response = get(std::string("GET ") + path + " HTTP/1.1");
    EXPECT_EQ(statusLine(response), "HTTP/1.1 500 Internal Server Error") << path;
    EXPECT_EQ(body(response), R"({"message":"Internal server error"})") << path;
  }
}

// A device that opens requests and drops them mid-body (reset, as a process killed mid-send does) made
// one line each, "Handler of /register failed: Broken pipe", thousands in a few seconds, enough to
// push every other line out of what the log keeps. They are told per address, the first of each in a
// minute by name and ten in all, each naming its address as the chat's refusals do, and counted,
// exactly, when the minute ends with nothing after it.
TEST_F(SimpleServerTest, requests_dropped_mid_body_are_told_in_a_few_lines_and_counted_when_the_minute_ends) {
  struct Case {
    int addresses;
    int dropsEach;
    std::size_t named;
    std::string summary;
  };
  // With one address and 40 drops, the first drop is named and the other 39 are counted. With 24
  // addresses and 3 drops each, 72 drops are made: the first drop of each of the first ten
  // addresses is named, and the other 62 are counted.
  const std::vector<Case> cases = {
      {1, 40, 1, "39 more like this from 127.0.2.1 in the last minute"},
      {24, 3, 10, "62 more like this from several sources in the last minute"},
  };
  std::mutex mutex;
  std::vector<std::string> lines;
  // Keeps warning-level and higher lines from the SimpleServer logger. The mutex guards `lines`,
  // which the loop's thread writes while the test thread reads.
  const int sink = LogRoot::addSink([&](const LogRecord& r) {
    if (r.level < LogLevel::warning || r.loggerName != "SimpleServer") return;
    std::lock_guard lock(mutex);
    lines.push_back(r.message);
  });
  const auto written = [&] {
    std::lock_guard lock(mutex);
    return lines;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    // Closes the previous case's server before a new one is started, so its lines cannot mix with
    // this case's.
    if (server) loop.callSync([&] { server->close(); });
    {
      std::lock_guard lock(mutex);
      lines.clear();
    }
    // Shared so the handler copies and the test see the same counts. They are read only inside the
    // loop, through reaches().
    auto entered = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    SimpleServerRouteBuilder routes;
    // As the register route does: a body cut short is answered 400, which then finds the peer gone.
    routes.post("/register", [entered, failed](HttpRequest& request) -> asio::awaitable<void> {
      ++*entered;
      try {
        co_await request.readAsString();
      } catch (const std::exception&) {
      }
      try {
        co_await request.respondJson(400);
      } catch (const std::exception&) {
        ++*failed;
        throw;
      }
    });
    ServerOptions options;
    // The fake clock lets the test end the minute by advancing it, instead of waiting a real
    // minute.
    options.clock = &clock;
    start(std::move(routes), std::nullopt, options);
    const auto reaches = [&](const std::shared_ptr<int>& count, int wanted) {
      return testing::waitUntil([&] { return loop.callSync([&] { return *count; }) == wanted; });
    };
    asio::io_context context;
    int drops = 0;
    for (int address = 1; address <= c.addresses; ++address) {
      for (int i = 0; i < c.dropsEach; ++i) {
        asio::ip::tcp::socket socket(context);
        socket.open(asio::ip::tcp::v4());
        // Each address 127.0.2.N plays a separate device. Loopback accepts any 127.x source
        // address.
        socket.bind({asio::ip::make_address("127.0.2." + std::to_string(address)), 0});
        socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
        asio::write(socket, asio::buffer(std::string("POST /register HTTP/1.1\r\nHost: x\r\n"
                                                     "Content-Length: 1000\r\n\r\n{\"alias\":")));
        // Waiting for each step keeps the drops in order, one at a time, so the named lines and
        // the count are exact.
        ASSERT_TRUE(reaches(entered, ++drops));
        // Linger on with a zero timeout makes close() send a reset instead of an orderly end.
        socket.set_option(asio::socket_base::linger(true, 0));
        socket.close();
        ASSERT_TRUE(reaches(failed, drops)) << "the answer to a reset connection did not fail";
      }
    }
    std::size_t named = 0;
    for (const auto& line : written()) {
      // Named lines come in address order, the Nth naming 127.0.2.N.
      EXPECT_EQ(line, "Handler of /register from 127.0.2." + std::to_string(named + 1) + " failed");
      ++named;
    }
    EXPECT_EQ(named, c.named);
    // At 59 seconds the minute has not ended, so no summary may have been written yet.
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(written().size(), c.named) << "counted before the minute ends";
    clock.advance(std::chrono::seconds(1));
    // The summary is written by the loop when its timer fires, so it is waited for rather than
    // checked at once.
    EXPECT_TRUE(testing::waitUntil([&] { return written().size() == c.named + 1; }))
        << "the minute ended, its count was not written";
    EXPECT_EQ(written().back(), c.summary);
  }
  loop.callSync([&] { server->close(); });
  LogRoot::removeSink(sink);
  // The last minute's count was already written, so closing the server adds no line.
  EXPECT_EQ(written().size(), cases.back().named + 1) << "nothing more to count at the close";
}

TEST_F(SimpleServerTest, request_is_answered_at_once_while_another_connection_streams_a_long_upload) {
  // Atomic, since the handler adds on the loop's thread while the test reads on its own.
  auto received = std::make_shared<std::atomic<std::size_t>>(0);
  auto firstChunk = std::make_shared<std::promise<void>>();
  SimpleServerRouteBuilder routes = infoAndRegisterRoutes();
  routes.post("/upload", [received, firstChunk](HttpRequest& r) -> asio::awaitable<void> {
    std::vector<char> buffer(1 << 20);
    bool signalled = false;
    for (;;) {
      auto n = co_await r.readSome(buffer.data(), buffer.size());
      if (n == 0) break;
      *received += n;
      // Signals once the handler has read the first 64 KiB, proving it sits in its read loop.
      if (!signalled && *received >= 65536) {
        signalled = true;
        firstChunk->set_value();
      }
    }
    co_await r.respondJson(200);
  });
  start(std::move(routes));

  asio::io_context context;
  asio::ip::tcp::socket uploader(context);
  uploader.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
  const std::string head =
      "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n";  // 1 GiB announced
  // The 1 GiB length is announced, but only 64 KiB is sent, so the upload handler keeps waiting on
  // its connection for the rest.
  asio::write(uploader, asio::buffer(head));
  asio::write(uploader, asio::buffer(std::string(65536, 'x')));
  ASSERT_EQ(firstChunk->get_future().wait_for(10s), std::future_status::ready);

  const auto started = std::chrono::steady_clock::now();
  auto info = get("GET /api/Zephrin/v2/info HTTP/1.1");
  EXPECT_EQ(statusLine(info), "HTTP/1.1 200 OK");
  // The info request is answered within two seconds while the upload handler is parked in
  // readSome.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(received->load(), 65536u) << "the upload is still running, held on its own connection";

  // Closing the server drops the upload's connection at once.
  loop.callSync([&] { server->close(); });
  char byte;
  boost::system::error_code ec;
  // Either an orderly end or a reset shows that closing the server dropped the upload.
  uploader.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  // port() can still be read after close, and connecting there now fails.
  EXPECT_ANY_THROW(rawExchange(server->port(), "GET / HTTP/1.1\r\n\r\n", 2s))
      << "nothing listens after close";
}

// A handler that holds a request open (an offer waiting for the person) hears when its peer goes,
// and only then: never while the peer waits, nor after the answer.
TEST_F(SimpleServerTest, a_handler_holding_a_request_hears_when_its_peer_goes_and_only_then) {
  // Counts peer-gone callbacks. It is atomic, as the callback runs on the loop's thread.
  auto gone = std::make_shared<std::atomic<int>>(0);
  // The held request's wait, which the test ends; set once the handler holds it.
  auto held = std::make_shared<std::shared_ptr<asio::steady_timer>>();
  SimpleServerRouteBuilder routes;
  // Reads the body, registers the callback, then waits on a timer that never expires by itself.
  // as_tuple keeps a cancel from throwing, so the handler goes on to answer 200.
  routes.post("/decide", [gone, held](HttpRequest& r) -> asio::awaitable<void> {
    co_await r.readAsString();
    r.onPeerGone([gone] { ++*gone; });
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                      asio::steady_timer::time_point::max());
    *held = timer;
    co_await timer->async_wait(asio::as_tuple(asio::use_awaitable));
    co_await r.respondJson(200);
  });
  start(std::move(routes));
  // Evaluates the condition inside the loop until it holds or ten seconds pass, then returns one
  // final evaluation.
  const auto waitFor = [&](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!loop.callSync(condition) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    return loop.callSync(condition);
  };
  const std::string request = "POST /decide HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}";
  asio::io_context context;

  asio::ip::tcp::socket leaving(context);
  leaving.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
  asio::write(leaving, asio::buffer(request));
  // The timer is stored after onPeerGone was registered, so the callback is in place before the
  // client leaves.
  ASSERT_TRUE(waitFor([&] { return *held != nullptr; }));
  leaving.close();
  EXPECT_TRUE(waitFor([&] { return gone->load() == 1; }));
  loop.callSync([&] {
    (*held)->cancel();
    // Cleared so the next wait sees nullptr until the second request's handler stores its own
    // timer.
    held->reset();
  });

  asio::ip::tcp::socket staying(context);
  staying.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
  asio::write(staying, asio::buffer(request));
  ASSERT_TRUE(waitFor([&] { return *held != nullptr; }));
  // The peer stays connected but quiet for 100 ms, and the callback must not fire during that
  // time.
  std::this_thread::sleep_for(100ms);
  loop.callSync([&] { (*held)->cancel(); });
  char reply[12];
  // Reads exactly 12 bytes, enough for "HTTP/1.1 200".
  asio::read(staying, asio::buffer(reply));
  EXPECT_EQ(std::string(reply, sizeof reply), "HTTP/1.1 200");
  staying.close();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(gone->load(), 1) << "a peer that waited, or went after its answer, was taken for gone";
}

TEST_F(SimpleServerTest, kept_alive_connection_serves_requests_one_after_another) {
  start(infoAndRegisterRoutes());
  const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/api/Zephrin/v2/info";
  // curl fetches both URLs in one run and prints its connection count after each body. "1" then
  // "0" means the second request reused the first connection.
  auto result = runCommand("curl -s -w '%{num_connects}' " + url + " " + url + " 2>&1");
  EXPECT_EQ(result.output, R"({"alias":"Quiet Fox"}1{"alias":"Quiet Fox"}0)");
}

// An answer larger than the socket takes at once goes out in part at once and the rest after; the
// connection then serves its next request.
TEST_F(SimpleServerTest, a_whole_answer_larger_than_the_socket_takes_arrives_whole_before_the_next) {
  std::string big(8 * 1024 * 1024, '\0');
  // The pattern drifts by one letter every 4093 bytes, so a dropped or repeated stretch changes
  // what follows it.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  SimpleServerRouteBuilder routes = infoAndRegisterRoutes();
  routes.get("/big", [&big](HttpRequest& request) -> asio::awaitable<void> {
    KESTROW_AWAIT(request.respond(200, "application/octet-stream", big));
  });
  start(std::move(routes));
  const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
  auto result =
      runCommand("curl -s -w '%{num_connects}' " + base + "/big " + base + "/api/Zephrin/v2/info 2>&1");
  // The 23 bytes are "1", the 21-byte info body, and "0".
  ASSERT_EQ(result.output.size(), big.size() + 23);
  EXPECT_TRUE(result.output.compare(0, big.size(), big) == 0);
  EXPECT_EQ(result.output.substr(big.size()), R"(1{"alias":"Quiet Fox"}0)");
}

TEST_F(SimpleServerTest, idle_connection_without_a_request_is_closed_after_the_header_timeout) {
  ServerOptions options;
  options.headerTimeout = 200ms;
  start(infoAndRegisterRoutes(), std::nullopt, options);
  const auto started = std::chrono::steady_clock::now();
  // The head never ends with a blank line, so no request is ever complete. The server closes after
  // 200 ms, long before rawExchange's 10-second limit.
  auto response = rawExchange(server->port(), "GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: x\r\n", 10s);
  EXPECT_EQ(response, "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(SimpleServerTest, second_server_on_a_port_in_use_fails_to_bind) {
  start(infoAndRegisterRoutes());
  // Binding to the port the running server holds throws std::system_error through callSync.
  EXPECT_THROW(loop.callSync([&] {
    return SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", server->port(), std::nullopt);
  }),
               std::system_error);
}

TEST_F(SimpleServerTest, https_serves_the_identity_certificate_to_curl_pinned_by_key) {
  const auto& identity = testing::sharedIdentity();
  start(infoAndRegisterRoutes(), identity.credentials);
  ASSERT_TRUE(server->https());
  const std::string url = "https://127.0.0.1:" + std::to_string(server->port()) + "/api/Zephrin/v2/info";

  // -k skips certificate-chain checks, but --pinnedpubkey still requires the presented key to
  // match the pin.
  auto pinned = runCommand("curl -s -k --pinnedpubkey '" + identity.publicKeyPin + "' " + url);
  EXPECT_EQ(pinned.exitCode, 0);
  EXPECT_EQ(pinned.output, R"({"alias":"Quiet Fox"})");

  auto wrongPin =
      runCommand("curl -s -k --pinnedpubkey '" + testing::otherIdentity().publicKeyPin + "' " + url);
  EXPECT_NE(wrongPin.exitCode, 0) << "a different key must be refused";

  auto presented = runCommand("openssl s_client -connect 127.0.0.1:" + std::to_string(server->port()) +
                              " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256");
  // Takes the text after the first '=' of openssl's fingerprint line, then strips the colons and
  // the newline before comparing.
  std::string fingerprint = presented.output.substr(presented.output.find('=') + 1);
  std::erase(fingerprint, ':');
  std::erase(fingerprint, '\n');
  EXPECT_EQ(fingerprint, identity.fingerprint);
}

TEST_F(SimpleServerTest, unusable_tls_identity_fails_the_bind) {
  // Neither string is a key or certificate, so bind throws std::runtime_error.
  TlsCredentials broken{"not a key", "not a certificate"};
  EXPECT_THROW(loop.callSync(
                   [&] { return SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", 0, broken); }),
               std::runtime_error);
}

TEST_F(SimpleServerTest, client_label_names_browser_and_system_or_says_unknown) {
  SimpleServerRouteBuilder routes;
  routes.get("/who", [](HttpRequest& r) -> asio::awaitable<void> {
    KESTROW_AWAIT(r.respond(200, "text/plain", r.deviceInfo()));
  });
  start(std::move(routes));
  // No User-Agent and a curl agent both give "Unknown". A browser string gives its system, with
  // the browser name in front when it is recognised.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Unknown"},
      {"User-Agent: curl/8.0\r\n", "Unknown"},
      {"User-Agent: Mozilla/5.0 (X11; Linux x86_64)\r\n", "Linux"},
      {"User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0\r\n",
       "Firefox (Linux)"},
  };
  for (const auto& [header, label] : cases)
    EXPECT_EQ(body(get("GET /who HTTP/1.1", header)), label) << header;
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST_F(SimpleServerTest, assets_and_images_are_served_with_their_content_types_and_a_missing_one_is_a_500) {
  SimpleServerRouteBuilder routes;
  routes.get("/", [](HttpRequest& r) -> asio::awaitable<void> {
    KESTROW_AWAIT(r.respondAsset(200, "web/index.html"));
  });
  routes.get("/main.js", [](HttpRequest& r) -> asio::awaitable<void> {
    KESTROW_AWAIT(r.respondAsset(200, "web/main.js", "text/javascript; charset=utf-8"));
  });
  routes.get("/img/logo.png",
             [](HttpRequest& r) -> asio::awaitable<void> { KESTROW_AWAIT(r.respondImage("img/logo.png")); });
  routes.get("/gone",
             [](HttpRequest& r) -> asio::awaitable<void> { KESTROW_AWAIT(r.respondImage("img/none.png")); });
  ServerOptions options;
  // The loader supplies the bytes for each path, and nullopt stands for a missing file, which the
  // test expects to be answered 500.
  options.assetLoader = [](const std::string& path) -> std::optional<std::string> {
    if (path == "web/index.html") return "<html></html>";
    if (path == "web/main.js") return "let a;";
    // Built with an explicit length of 10, so the embedded NUL and the byte after it stay in the
    // string.
    if (path == "img/logo.png") return std::string("\x89PNG\r\n\x1a\n\0\x01", 10);
    return std::nullopt;
  };
  start(std::move(routes), std::nullopt, options);

  auto page = get("GET / HTTP/1.1");
  // No type was passed for the page, and text/html with UTF-8 is what it is served with.
  EXPECT_NE(page.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_EQ(body(page), "<html></html>");
  EXPECT_NE(get("GET /main.js HTTP/1.1").find("Content-Type: text/javascript; charset=utf-8"),
            std::string::npos);
  auto image = get("GET /img/logo.png HTTP/1.1");
  EXPECT_NE(image.find("Content-Type: image/png; charset=utf-8"), std::string::npos);
  EXPECT_EQ(body(image), std::string("\x89PNG\r\n\x1a\n\0\x01", 10)) << "bytes pass unchanged, NUL included";
  EXPECT_EQ(statusLine(get("GET /gone HTTP/1.1")), "HTTP/1.1 500 Internal Server Error");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST_F(SimpleServerTest, client_waiting_for_100_continue_hears_it_only_when_the_handler_reads_the_body) {
  SimpleServerRouteBuilder routes;
  routes.post("/text", [](HttpRequest& r) -> asio::awaitable<void> {
    auto text = co_await r.readAsString();
    KESTROW_AWAIT(r.respond(200, "text/plain", text));
  });
  start(std::move(routes));
  const auto readSome = [](asio::ip::tcp::socket& socket) {
    std::string text(4096, '\0');
    const auto n = socket.read_some(asio::buffer(text));
    return text.substr(0, n);
  };
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
  // Sends only the head, with Expect: 100-continue, and withholds the body until the interim
  // answer arrives.
  asio::write(socket,
              asio::buffer(std::string("POST /text HTTP/1.1\r\nHost: x\r\nConnection: "
                                       "close\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n")));
  // The interim answer is expected alone in the first read, sent when the handler starts reading
  // the body.
  EXPECT_EQ(readSome(socket), "HTTP/1.1 100 Continue\r\n\r\n");
  asio::write(socket, asio::buffer(std::string("hello")));
  std::string answer;
  boost::system::error_code ec;
  // Reads until an error such as end of stream, which Connection: close brings once the answer is
  // written.
  while (!ec) {
    std::array<char, 4096> chunk;
    const auto n = socket.read_some(asio::buffer(chunk), ec);
    answer.append(chunk.data(), n);
  }
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
  EXPECT_EQ(body(answer), "hello");

  auto refused =
      rawExchange(server->port(),
                  "POST /elsewhere HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  // The unmatched route never reads a body, so the first status line is the 404 itself, with no
  // 100 Continue before it.
  EXPECT_EQ(statusLine(refused), "HTTP/1.1 404 Not Found") << "no body is asked for when nobody reads it";
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST_F(SimpleServerTest, connections_beyond_the_limit_are_closed_while_the_admitted_ones_are_served) {
  ServerOptions options;
  // With a limit of one, the first connection accepted takes the only slot.
  options.maxConnections = 1;
  start(infoAndRegisterRoutes(), std::nullopt, options);
  asio::io_context context;
  asio::ip::tcp::socket admitted(context);
  admitted.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
  asio::ip::tcp::socket refused(context);
  refused.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
  char byte;
  boost::system::error_code ec;
  // The second connection is closed at once, by an orderly end or a reset.
  refused.read_some(asio::buffer(&byte, 1), ec);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();

  asio::write(admitted, asio::buffer(std::string("GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: x\r\n\r\n")));
  std::string answer(4096, '\0');
  // One read is enough here, as the small answer arrives in a single read.
  answer.resize(admitted.read_some(asio::buffer(answer)));
  EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

TEST_F(SimpleServerTest, streamed_answer_arrives_whole_and_cannot_exceed_its_announced_length) {
  // The handler tries one byte too many after the client has read everything; the test waits for
  // that attempt instead of racing it.
  auto overrun = std::make_shared<std::promise<std::string>>();
  SimpleServerRouteBuilder routes;
  routes.get("/download", [overrun](HttpRequest& r) -> asio::awaitable<void> {
    const std::string chunk(64 * 1024, 'd');
    HeaderList headers;  // g++ 12 cannot brace-initialise from string literals inside a coroutine
    headers.emplace_back("Content-Disposition", "attachment; filename=\"a.bin\"");
    // Announces 48 × 65536 = 3,145,728 bytes and sends the extra header in the head.
    KESTROW_AWAIT(r.startResponse(200, "application/octet-stream", 48 * chunk.size(), std::move(headers)));
    for (int i = 0; i < 48; ++i) co_await r.writeBody(chunk.data(), chunk.size());
    std::string refusal;
    try {
      // Writing one byte past the announced length throws std::logic_error, which is caught here
      // and sent to the test.
      KESTROW_AWAIT(r.writeBody("x", 1));
    } catch (const std::logic_error& e) {
      refusal = e.what();
    }
    overrun->set_value(refusal);
  });
  start(std::move(routes));
  // -D - puts the head on stdout, -o /dev/null discards the body, and -w then adds the downloaded
  // size at the end.
  auto result = runCommand("curl -s -D - -o /dev/null -w '%{size_download}' http://127.0.0.1:" +
                           std::to_string(server->port()) + "/download");
  EXPECT_NE(result.output.find("Content-Disposition: attachment; filename=\"a.bin\""), std::string::npos);
  EXPECT_TRUE(result.output.ends_with(std::to_string(48 * 64 * 1024))) << result.output;
  auto refusal = overrun->get_future();
  ASSERT_EQ(refusal.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(refusal.get(), "Response body longer than its announced length");
}

}  // namespace
}  // namespace kestrow
