#include "core/net/http/http_client.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/beast/http/error.hpp>
#include <future>
#include <sstream>
#include <thread>

#include "core/model/bounded_json.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/http_log_writer.h"
#include "core/net/http/http_logs_service.h"
#include "core/net/http/http_request.h"
#include "core/net/http/readable_error.h"
#include "core/net/http/security_service.h"
#include "core/net/http/simple_server.h"
#include "core/runtime/await.h"
#include "core/runtime/keeping_log_sink.h"
#include "core/runtime/logger.h"
#include "core/shell/common_utils.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::runOn;

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.start(); }
  void TearDown() override {
    if (server) loop.callSync([&] { server->close(); });
    loop.stop();
  }

  void startServer(std::optional<TlsCredentials> tls = std::nullopt) {
    SimpleServerRouteBuilder routes;
    auto hits = handled;
    routes.get("/api/Zephrin/v2/info", [hits](HttpRequest& r) -> asio::awaitable<void> {
      ++*hits;
      KESTROW_AWAIT(r.respond(200, "application/json; charset=utf-8", R"({"alias":"Quiet Fox"})"));
    });
    routes.post("/count", [hits](HttpRequest& r) -> asio::awaitable<void> {
      ++*hits;
      std::vector<char> buffer(1 << 20);
      std::uint64_t total = 0;
      while (auto n = co_await r.readChunk(buffer.data(), buffer.size())) total += n;
      KESTROW_AWAIT(r.respond(200, "text/plain", std::to_string(total)));
    });
    routes.get("/big", [](HttpRequest& r) -> asio::awaitable<void> {
      KESTROW_AWAIT(r.respond(200, "text/plain", std::string(4096, 'x')));
    });
    server = loop.callSync([&] {
      return SimpleServer::start(SimpleServer::bind(loop.context().get_executor(), "127.0.0.1", 0, tls),
                                 std::move(routes));
    });
  }

  std::string url(const std::string& path) const {
    return std::string(server->https() ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(server->port()) + path;
  }

  HttpClientResponse send(const HttpClient& client, HttpClientRequest request) {
    return runOn(loop, client.send(std::move(request)));
  }

  HttpClientErrorKind failureOf(const HttpClient& client, HttpClientRequest request) {
    try {
      send(client, std::move(request));
    } catch (const HttpClientError& e) {
      return e.kind();
    }
    ADD_FAILURE() << "the request did not fail";
    return HttpClientErrorKind::badUrl;
  }

  CoreLoop loop;
  std::shared_ptr<SimpleServer> server;
  std::shared_ptr<std::atomic<int>> handled = std::make_shared<std::atomic<int>>(0);
};

TEST_F(HttpClientTest, answers_of_any_status_come_back_as_responses) {
  startServer();
  auto client = createHttpClient(1s, std::nullopt);
  auto ok = send(*client, {.url = url("/api/Zephrin/v2/info")});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, R"({"alias":"Quiet Fox"})");
  auto missing = send(*client, {.method = HttpMethod::post, .url = url("/api/Zephrin/v2/info")});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "Not found");
  EXPECT_FALSE(missing.ok());
}

TEST_F(HttpClientTest, file_body_streams_in_pieces_with_progress_up_to_the_total) {
  startServer();
  testing::TempDir dir;
  const auto path = dir.path() / "payload.bin";
  testing::writeFile(path, std::string(3 * 1024 * 1024 + 17, 'k'));
  std::vector<std::uint64_t> progress;
  auto client = createHttpClient(1s, std::nullopt);
  auto response = send(*client, {.method = HttpMethod::post,
                                 .url = url("/count"),
                                 .body = std::make_shared<FileBodySource>(path),
                                 .onSendProgress = [&](std::uint64_t sent, std::uint64_t total) {
                                   EXPECT_EQ(total, 3u * 1024 * 1024 + 17);
                                   progress.push_back(sent);
                                 }});
  EXPECT_EQ(response.body, std::to_string(3 * 1024 * 1024 + 17));
  ASSERT_GT(progress.size(), 1u);
  EXPECT_EQ(progress.back(), 3u * 1024 * 1024 + 17);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(HttpClientTest, https_request_is_refused_unless_the_certificate_matches_the_expected_fingerprint) {
  const auto& identity = testing::sharedIdentity();
  startServer(identity.credentials);
  auto client = createHttpClient(1s, testing::otherIdentity().credentials);

  auto pinned =
      send(*client, {.url = url("/api/Zephrin/v2/info"), .expectedFingerprint = identity.fingerprint});
  EXPECT_EQ(pinned.status, 200);

  std::string lower = identity.fingerprint;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(send(*client, {.url = url("/api/Zephrin/v2/info"), .expectedFingerprint = lower}).status, 200);

  const int before = handled->load();
  EXPECT_EQ(failureOf(*client, {.url = url("/api/Zephrin/v2/info"),
                                .expectedFingerprint = testing::otherIdentity().fingerprint}),
            HttpClientErrorKind::badCertificate);
  EXPECT_EQ(failureOf(*client, {.url = url("/api/Zephrin/v2/info"), .expectedFingerprint = ""}),
            HttpClientErrorKind::badCertificate);
  EXPECT_EQ(handled->load(), before) << "nothing may be sent to a peer that is not who it should be";

  EXPECT_EQ(send(*client, {.url = url("/api/Zephrin/v2/info")}).status, 200)
      << "a bare-address probe takes any certificate";
}

// A listener whose kernel accepts connections and then nobody ever reads or answers.
class SilentListener {
 public:
  SilentListener() : _acceptor(_context, {asio::ip::make_address("127.0.0.1"), 0}) {}
  int port() const { return _acceptor.local_endpoint().port(); }
  // Accepts one connection and waits until the request head has arrived.
  void awaitRequest() {
    _socket.emplace(_context);
    _acceptor.accept(*_socket);
    asio::streambuf buffer;
    asio::read_until(*_socket, buffer, "\r\n\r\n");
  }

 private:
  asio::io_context _context;
  asio::ip::tcp::acceptor _acceptor;
  std::optional<asio::ip::tcp::socket> _socket;
};

TEST_F(HttpClientTest, peer_that_accepts_and_never_answers_fails_at_the_deadline) {
  SilentListener listener;
  auto client = createHttpClient(1s, std::nullopt, nullptr, 300ms);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(*client, {.method = HttpMethod::post,
                                .url = "http://127.0.0.1:" + std::to_string(listener.port()) +
                                       "/api/Zephrin/v2/heartbeat"}),
            HttpClientErrorKind::deadlineExceeded);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 3s);
}

// The socket buffers fill and the peer takes nothing more: the piece being written fails at the
// send time-out, and the connection is not left waiting.
TEST_F(HttpClientTest, body_that_the_peer_stops_taking_fails_at_the_send_time_out) {
  SilentListener listener;
  HttpClientOptions options;
  options.connectTimeout = 1s;
  options.sendTimeout = 300ms;
  const HttpClient client(options, std::nullopt);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(client, {.method = HttpMethod::post,
                               .url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/count",
                               .body = std::make_shared<StringBodySource>(std::string(64 << 20, 'b'))}),
            HttpClientErrorKind::sendTimeout);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 5s);
}

TEST_F(HttpClientTest, request_without_deadline_waits_for_an_answer_until_cancelled) {
  SilentListener listener;
  auto client = createHttpClient(1s, std::nullopt);
  auto token = std::make_shared<CancelToken>();
  auto outcome = std::async(std::launch::async, [&] {
    return failureOf(
        *client, {.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x", .cancelToken = token});
  });
  listener.awaitRequest();
  EXPECT_EQ(outcome.wait_for(200ms), std::future_status::timeout) << "no answer time-out without a deadline";
  loop.post([token] { token->cancel(); });
  ASSERT_EQ(outcome.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(outcome.get(), HttpClientErrorKind::cancelled);
}

TEST_F(HttpClientTest, unusable_addresses_and_answers_fail_with_their_kind) {
  startServer();
  const int freePort = [] {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
  }();
  auto client = createHttpClient(1s, std::nullopt);
  EXPECT_EQ(failureOf(*client, {.url = "http://127.0.0.1:" + std::to_string(freePort) + "/"}),
            HttpClientErrorKind::connectionError);
  // Said in the words of the system, which the error dialog turns into its own, and no more.
  try {
    send(*client, {.url = "http://127.0.0.1:" + std::to_string(freePort) + "/"});
  } catch (const HttpClientError& e) {
    EXPECT_STREQ(e.what(), "Connection refused (errno = 111)");
  }
  EXPECT_EQ(failureOf(*client, {.url = "ftp://127.0.0.1/"}), HttpClientErrorKind::badUrl);
  auto small = std::make_shared<HttpClient>(HttpClientOptions{.maxResponseBytes = 1024}, std::nullopt);
  EXPECT_EQ(failureOf(*small, {.url = url("/big")}), HttpClientErrorKind::badResponse);
  auto token = std::make_shared<CancelToken>();
  token->cancel();
  EXPECT_EQ(failureOf(*client, {.url = url("/api/Zephrin/v2/info"), .cancelToken = token}),
            HttpClientErrorKind::cancelled);
}

TEST_F(HttpClientTest, unusable_identity_fails_the_client_creation) {
  EXPECT_THROW(createHttpClient(1s, TlsCredentials{"garbage", "garbage"}), std::runtime_error);
}

TEST_F(HttpClientTest, unusable_trusted_roots_fail_the_https_requests_as_a_bad_certificate_not_the_client) {
  startServer(testing::sharedIdentity().credentials);
  // The roots are read with the first HTTPS request: making the client cannot fail on them.
  HttpClient client(
      HttpClientOptions{.trust = CertificateTrust{.systemRoots = false, .extraRootsPem = "garbage"}},
      std::nullopt);
  const int before = handled->load();
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(failureOf(client, {.url = url("/api/Zephrin/v2/info")}), HttpClientErrorKind::badCertificate);
  EXPECT_EQ(handled->load(), before);
}

// A person is shown what went wrong, never where in the sources it was noticed: a Boost error's what()
// names the file, line and function ("End of file [asio.misc:2 at .../reactive_socket_recv_op.hpp:
// 129:5 in function '...']"). A transport error reads in words the error dialog knows.
TEST(ReadableError, errors_read_without_source_locations_and_transport_errors_in_the_dialogs_words) {
  static constexpr boost::source_location here = BOOST_CURRENT_LOCATION;
  const auto located = [](boost::system::error_code code) {
    return boost::system::error_code(code.value(), code.category(), &here);
  };
  const auto eof = located(asio::error::eof);
  const auto reset = located(asio::error::connection_reset);
  ASSERT_NE(boost::system::system_error(eof).what(), std::string("End of file")) << "no location to cut";
  struct Case {
    std::string name;
    std::exception_ptr error;
    std::string readable;
    std::string shown;  // what the error dialog shows: a key of its texts, or the text itself
  };
  const auto error = [](auto e) { return std::make_exception_ptr(e); };
  const std::vector<Case> cases = {
      {"the peer closed mid-body", error(boost::system::system_error(eof)), "Connection closed (End of file)",
       "connection.closed"},
      {"with words before the code", error(boost::system::system_error(eof, "Sending the file failed")),
       "Sending the file failed: Connection closed (End of file)", "connection.closed"},
      {"the peer reset the connection", error(boost::system::system_error(reset)),
       "Connection reset by peer (errno = 104)", "connection.error"},
      {"a broken pipe", error(boost::system::system_error(located(asio::error::broken_pipe))),
       "Connection closed (Broken pipe)", "connection.closed"},
      {"an answer cut short", error(boost::system::system_error(boost::beast::http::error::end_of_stream)),
       "Connection closed (end of stream)", "connection.closed"},
      {"a TLS stream cut short", error(boost::system::system_error(asio::ssl::error::stream_truncated)),
       "Connection closed (stream truncated)", "connection.closed"},
      {"a located error inside a text",
       error(
           std::runtime_error("Cannot save a.bin: End of file [asio.misc:2 at /usr/include/boost/asio/detail/"
                              "reactive_socket_recv_op.hpp:129:5 in function 'static void "
                              "boost::asio::detail::op<int[2]>::do_complete(void*)'], stopped")),
       "Cannot save a.bin: End of file, stopped", "Cannot save a.bin: End of file, stopped"},
      {"a code without a location", error(std::runtime_error("Timed out [beast:1]")), "Timed out",
       "Timed out"},
      {"brackets that are no code", error(std::runtime_error("[403] Invalid token [see a:b]")),
       "[403] Invalid token [see a:b]", "[403] Invalid token [see a:b]"},
      {"no std::exception", std::make_exception_ptr(42), "Unknown error", "Unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto readable = ReadableError::of(c.error);
    EXPECT_EQ(readable, c.readable);
    EXPECT_EQ(CommonUtils::getErrorMsg(readable, [](std::string_view key) { return std::string(key); }),
              c.shown);
  }
}

TEST(HttpLogWriter, credentials_never_reach_the_log) {
  std::vector<std::string> lines;
  HttpLogWriter writer([&](std::string line) { lines.push_back(std::move(line)); });
  HttpClientRequest offer{
      .method = HttpMethod::post,
      .url = "https://10.0.0.5:7826/api/Zephrin/v2/prepare-upload?pin=4711&autoFinish=true",
      .body = std::make_shared<StringBodySource>("{\"info\":{}}")};
  writer.onRequest(offer);
  writer.onResponse(offer,
                    {.status = 200, .body = R"({"sessionId":"s1","files":{"f1":"tok-1","f2":"tok-2"}})"});
  HttpClientRequest v1Offer{.method = HttpMethod::post,
                            .url = "http://10.0.0.5:7826/api/Zephrin/v1/send-request"};
  writer.onResponse(v1Offer, {.status = 200, .body = R"({"f1":"tok-3"})"});
  HttpClientRequest upload{
      .method = HttpMethod::post,
      .url = "http://10.0.0.5:7826/api/Zephrin/v2/upload?sessionId=s1&fileId=f1&token=tok-1&isChat=false"};
  writer.onRequest(upload);
  writer.onError(upload, HttpClientError(HttpClientErrorKind::connectionError, "Connection refused"));
  writer.onResponse(upload, {.status = 403, .body = R"({"message":"Invalid token"})"});

  std::string all;
  for (const auto& line : lines) all += line + "\n";
  for (const auto* secret : {"4711", "tok-1", "tok-2", "tok-3"}) {
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked into:\n" << all;
  }
  EXPECT_NE(all.find("uri: https://10.0.0.5:7826/api/Zephrin/v2/prepare-upload?pin=***&autoFinish=true"),
            std::string::npos);
  EXPECT_NE(all.find("\"sessionId\": \"s1\""), std::string::npos) << "the session id is no secret";
  EXPECT_NE(all.find("sessionId=s1&fileId=f1&token=***&isChat=false"), std::string::npos);
  EXPECT_EQ(lines[0], "*** Request ***");
  EXPECT_EQ(lines[2], "data:");
  EXPECT_EQ(lines[3], "{\"info\":{}}");
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// The lines an offer's answer prints as: its tree, every token of "files" masked, printed with an indent
// of two. The log writer streams the tokens instead; it must print the same.
std::vector<std::string> answerAsTree(const std::string& body) {
  auto read = tryReadBoundedJson(body);
  if (!read || !read->is_object()) return {"<answer of " + std::to_string(body.size()) + " bytes>"};
  if (auto files = read->find("files"); files != read->end() && files->is_object()) {
    for (auto& [id, token] : files->items()) token = HttpLogWriter::mask;
  }
  std::vector<std::string> lines;
  std::istringstream text(read->dump(2, ' ', false, Json::error_handler_t::replace));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(HttpLogWriter, an_offers_answer_prints_as_its_tree_with_the_tokens_masked) {
  std::string many = R"({"sessionId":"s","files":{)";
  for (int i = 0; i < 3000; ++i) many += (i ? "," : "") + fmt::format(R"("f{}":"t{}")", i, i);
  many += "}}";
  std::string tooMany = R"({"files":{)";
  for (std::size_t i = 0; i <= JsonLimits{}.maxObjectKeys; ++i)
    tooMany += (i ? "," : "") + fmt::format(R"("f{}":1)", i);
  tooMany += "}}";
  const std::vector<std::string> answers = {
      R"({"sessionId":"s1","files":{"f1":"tok-1","f2":"tok-2"}})",
      R"({"files":{"f1":"tok-1"},"sessionId":"s1","extra":[1,{"a":null,"b":[]},"x"]})",
      R"({"sessionId":"s1","files":{}})",
      R"({"sessionId":"s1"})",
      R"({})",
      R"({"files":"none","sessionId":{"deep":{"er":[true,2.5]}}})",
      R"({"files":{"f1":"a"},"files":{"f2":"b","f3":{"n":[1]}}})",
      R"({"files":{"f1":"a"},"sessionId":"s","files":7})",
      R"({"files":{"f1":"a","f2":"b","f1":"c"}})",
      "{\"files\":{\"f\\n\\u0001\\\"\xC3\xA9\xFF\":\"t\"},\"s\\t\":\"\xFE\"}",
      R"([1,2])",
      R"({"files":{"f1":"tok-1")",
      "",
      many,
      tooMany,
  };
  for (const auto& body : answers) {
    EXPECT_EQ(HttpLogWriter::answerLines("http://10.0.0.5:7826/api/Zephrin/v2/prepare-upload", body),
              answerAsTree(body))
        << body.substr(0, 200);
  }
}

TEST(HttpLogsService, keeps_the_first_200_lines_in_memory_and_logs_every_line) {
  FakeClock clock;
  HttpLogsService logs(clock);
  std::vector<std::string> logged;
  LogRoot::setThreshold(LogLevel::all);
  const int sink = LogRoot::addSink([&](const LogRecord& record) {
    if (record.loggerName == "HTTP") logged.push_back(record.message);
  });
  for (int i = 1; i <= 205; ++i) logs.addLog("line " + std::to_string(i));
  LogRoot::removeSink(sink);
  ASSERT_EQ(logs.state()->size(), 200u);
  EXPECT_EQ(logs.state()->front()->log, "line 1");
  EXPECT_EQ(logs.state()->back()->log, "line 200");
  EXPECT_EQ(logged.size(), 205u);
  EXPECT_EQ(logged.back(), "line 205");
}

TEST(HttpLogsService, groups_across_the_limit_keep_exactly_the_first_200_lines_and_log_every_line) {
  const std::vector<std::vector<std::size_t>> cases = {
      {250}, {150, 100}, {199, 1, 5}, {200, 3}, {1, 198, 0, 2}};
  LogRoot::setThreshold(LogLevel::all);
  for (const auto& groups : cases) {
    FakeClock clock;
    HttpLogsService logs(clock);
    std::vector<std::string> logged;
    const int sink = LogRoot::addSink([&](const LogRecord& record) {
      if (record.loggerName == "HTTP" && record.level == LogLevel::info) logged.push_back(record.message);
    });
    int next = 1;
    int publishedLists = 0;
    auto subscription = logs.subscribe([&](const auto&) { ++publishedLists; });
    for (const auto size : groups) {
      std::vector<std::string> lines;
      for (std::size_t i = 0; i < size; ++i) lines.push_back("line " + std::to_string(next++));
      logs.addLogs(std::move(lines));
    }
    LogRoot::removeSink(sink);
    const auto label = ::testing::PrintToString(groups);
    ASSERT_EQ(logged.size(), static_cast<std::size_t>(next - 1)) << label;
    ASSERT_EQ(logs.state()->size(), std::min<std::size_t>(next - 1, HttpLogsService::maxEntries)) << label;
    for (std::size_t i = 0; i < logged.size(); ++i) {
      EXPECT_EQ(logged[i], "line " + std::to_string(i + 1)) << label;
      if (i < logs.state()->size()) {
        EXPECT_EQ((*logs.state())[i]->log, logged[i]) << label;
      }
    }
    // One new list per group that still adds to it.
    int growing = 0;
    std::size_t before = 0;
    for (const auto size : groups) {
      if (size > 0 && before < HttpLogsService::maxEntries) ++growing;
      before += size;
    }
    EXPECT_EQ(publishedLists, growing) << label;
  }
}

TEST(HttpLogWriter, an_events_lines_come_as_one_group_and_a_long_answer_in_bounded_groups) {
  std::vector<std::vector<std::string>> groups;
  HttpLogWriter grouped(
      HttpLogWriter::AddLines([&](std::vector<std::string> lines) { groups.push_back(std::move(lines)); }));
  std::vector<std::string> oneByOne;
  HttpLogWriter single([&](std::string line) { oneByOne.push_back(std::move(line)); });

  std::string answer = R"({"sessionId":"s1","files":{)";
  for (int i = 0; i < 2500; ++i) answer += (i ? "," : "") + fmt::format(R"("f{}":"t{}")", i, i);
  answer += "}}";
  const HttpClientRequest offer{.method = HttpMethod::post,
                                .url = "http://10.0.0.5:7826/api/Zephrin/v2/prepare-upload",
                                .body = std::make_shared<StringBodySource>("{\"info\":{}}")};
  const HttpClientResponse answered{.status = 200, .body = answer};
  const HttpClientError refused(HttpClientErrorKind::connectionError, "Connection refused");
  for (auto* writer : {&grouped, &single}) {
    writer->onRequest(offer);
    writer->onResponse(offer, answered);
    writer->onError(offer, refused);
  }

  std::vector<std::size_t> sizes;
  std::vector<std::string> all;
  for (const auto& group : groups) {
    sizes.push_back(group.size());
    all.insert(all.end(), group.begin(), group.end());
  }
  EXPECT_EQ(all, oneByOne) << "the same lines, in the same order";
  // The request (5 lines), the answer (2500 file lines and 9 around them) in groups of at most 1000,
  // the failure (4 lines).
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 1000, 1000, 509, 4}));
}

TEST(HttpLogsService, once_its_list_is_full_the_writers_make_the_lines_from_a_copy_of_the_event) {
  FakeClock clock;
  HttpLogsService logs(clock);
  std::vector<std::string> immediate;
  HttpLogWriter reference([&](std::string line) { immediate.push_back(std::move(line)); });
  std::vector<std::shared_ptr<const LogRecord>> records;
  LogRoot::setThreshold(LogLevel::all);
  const int sink = addKeepingLogSink(
      [&](const std::shared_ptr<const LogRecord>& record) {
        if (record->loggerName == "HTTP") records.push_back(record);
      },
      [&](const LogRecordGroup& group) {
        for (const auto& record : group)
          if (record->loggerName == "HTTP") records.push_back(record);
      },
      true);
  const auto writer = logs.writer();
  auto request = std::make_unique<HttpClientRequest>(
      HttpClientRequest{.method = HttpMethod::post,
                        .url = "http://10.0.0.5:7826/api/Zephrin/v2/prepare-upload?pin=4711",
                        .body = std::make_shared<StringBodySource>("{\"info\":{}}")});
  auto answer = std::make_unique<HttpClientResponse>(
      HttpClientResponse{.status = 200, .body = R"({"sessionId":"s1","files":{"f1":"tok-1"}})"});
  for (auto* to : {writer.get(), static_cast<HttpInterceptor*>(&reference)}) {
    to->onRequest(*request);
    to->onResponse(*request, *answer);
  }
  const auto whileRoom = records.size();
  const auto listed = logs.state()->size();
  for (int i = 0; logs.state()->size() < HttpLogsService::maxEntries; ++i) logs.addLog("filler");
  records.clear();
  writer->onRequest(*request);
  writer->onResponse(*request, *answer);
  // What the event was made from is gone or changed before a writer gets to it.
  request->url = "http://elsewhere/";
  request->body.reset();
  answer->body = "changed";
  request.reset();
  answer.reset();
  LogRoot::removeSink(sink);

  EXPECT_EQ(whileRoom, immediate.size()) << "while the list has room, the lines are made at once";
  EXPECT_EQ(listed, immediate.size());
  ASSERT_EQ(records.size(), 2u) << "one unmade record per event";
  std::vector<std::string> later;
  for (const auto& record : records) {
    ASSERT_TRUE(record->deferred);
    later.insert(later.end(), record->deferred->lines().begin(), record->deferred->lines().end());
  }
  EXPECT_EQ(later, immediate) << "the same lines, tokens and PIN masked";
  EXPECT_EQ(logs.state()->size(), HttpLogsService::maxEntries);
}

TEST(HttpClientProvider, rebuilds_the_clients_only_when_identity_or_discovery_timeout_change) {
  SecurityService security(StoredSecurityContext{testing::sharedIdentity().credentials.privateKeyPem, "",
                                                 testing::sharedIdentity().credentials.certificatePem,
                                                 testing::sharedIdentity().fingerprint});
  Notifier<SettingsState> settings;
  HttpClientProvider provider(security, settings, nullptr);
  const auto first = provider.collection();
  EXPECT_EQ(first->discoveryClient->options().connectTimeout, std::chrono::milliseconds(500));
  EXPECT_EQ(first->discoveryClient->options().deadline, std::chrono::milliseconds(2000));
  EXPECT_EQ(first->heartbeatClient->options().connectTimeout, std::chrono::seconds(1));
  EXPECT_EQ(first->heartbeatClient->options().deadline, std::chrono::seconds(3));
  EXPECT_EQ(first->transferClient->options().connectTimeout, std::chrono::hours(24 * 30));
  EXPECT_FALSE(first->transferClient->options().deadline) << "a transfer waits as long as it takes";

  settings.update([](SettingsState& s) { s.alias = "Other"; });
  EXPECT_EQ(provider.collection(), first);
  settings.update([](SettingsState& s) { s.discoveryTimeout = 1000; });
  EXPECT_NE(provider.collection(), first);
  EXPECT_EQ(provider.collection()->discoveryClient->options().deadline, std::chrono::milliseconds(4000));
}

}  // namespace
}  // namespace kestrow
