/*
 * Tests ServerService through a TestServer on a CoreLoop: starting and restarting from settings
 * over HTTP and HTTPS with the device certificate, and port fallback. They also cover heartbeat
 * checks of its own server and of peers, pairing by code, and the web share's PIN and auto-accept.
 * SetUp registers a route installer that records each ServerRouteContext and serves info (the
 * alias), heartbeat and connectByCode; connectByCode stores the request body and replies with
 * pairingAnswer. Synchronous service calls run through onLoop and coroutines through runOn. The
 * localIps and pairingAnswer fields are read through lambdas or handlers that capture this, so
 * tests change them between calls.
 */
#include "core/net/server/server_service.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "core/net/http/http_request.h"
#include "core/protocol/api_route.h"
#include "core/util/ip_compressor.h"
#include "support/test_server.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using testing::runCommand;
using testing::runOn;

// Copied once from the shared test identity; tests compare its certificateHash with what the
// server presents.
const StoredSecurityContext& identity() {
  static const StoredSecurityContext context = testing::sharedIdentity().context;
  return context;
}

class ServerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.start();
    // Outgoing client requests are bounded at 500 ms, so the pairing test can expect an
    // unreachable code to fail within 3 s.
    server = std::make_unique<testing::TestServer>(loop, testing::TestServerOptions{
                                                             .clientTimeoutMs = 500,
                                                             .localIps = [this] { return localIps; },
                                                             .ownDevice =
                                                                 [] {
                                                                   Device device;
                                                                   device.id = "own-id";
                                                                   device.alias = "Quiet Fox";
                                                                   return device;
                                                                 },
                                                         });
    service = &server->service();
    settings = &server->settings();
    clients = server->clients();
    // The installer runs on each server start, so installed gains one entry per start. alias is
    // captured per start, which is how a restarted server serves the new alias.
    service->addRouteInstaller([this](SimpleServerRouteBuilder& routes, const ServerRouteContext& context) {
      installed.push_back(context);
      auto alias = context.alias;
      routes.get(std::string(v2Path(ApiRoute::info)), [alias](HttpRequest& r) -> asio::awaitable<void> {
        Json body = Json::object();
        body["alias"] = alias;
        co_await r.respondJson(200, body);
      });
      routes.post(std::string(serverPaths::heartbeat),
                  [](HttpRequest& r) -> asio::awaitable<void> { co_await r.respondJson(200); });
      // The raw body is kept for the test to parse; the reply uses pairingAnswer's status and its
      // optional message.
      routes.post(std::string(serverPaths::connectByCode), [this](HttpRequest& r) -> asio::awaitable<void> {
        pairingBody = co_await r.readAsString();
        co_await r.respondJson(pairingAnswer.first, std::nullopt, pairingAnswer.second);
      });
    });
  }

  void TearDown() override {
    server.reset();
    loop.stop();
  }

  template <class Fn>
  auto onLoop(Fn fn) {
    return loop.callSync(std::move(fn));
  }

  // -k skips certificate checks, since the certificate is the generated device identity; pinning
  // is tested separately through the clients.
  std::string curl(const std::string& scheme, int port) {
    return runCommand("curl -s -k " + scheme + "://127.0.0.1:" + std::to_string(port) +
                      "/api/Zephrin/v2/info")
        .output;
  }

  void setSettings(const std::function<void(SettingsState&)>& change) {
    onLoop([&] { settings->update(change); });
  }

  CoreLoop loop;
  std::vector<std::string> localIps{"127.0.0.1"};
  std::unique_ptr<testing::TestServer> server;
  ServerService* service = nullptr;
  Notifier<SettingsState>* settings = nullptr;
  std::shared_ptr<const HttpClientCollection> clients;
  std::vector<ServerRouteContext> installed;
  std::string pairingBody;
  // What the device behind the code answers.
  std::pair<int, std::optional<std::string>> pairingAnswer{200, std::nullopt};
};

TEST_F(ServerServiceTest,
       server_started_from_settings_answers_info_over_http_and_after_a_restart_over_https) {
  auto state = onLoop([&] { return service->startServerFromSettings(); });
  ASSERT_TRUE(state);
  EXPECT_EQ(state->alias, "Quiet Fox");
  EXPECT_FALSE(state->https);
  EXPECT_TRUE(state->pinAttempts.empty());
  EXPECT_EQ(curl("http", state->port), R"({"alias":"Quiet Fox"})");
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0].fingerprint, identity().certificateHash);
  // The show token comes from the TestServer's setup.
  EXPECT_EQ(installed[0].showToken, "show-token");

  setSettings([](SettingsState& s) {
    s.https = true;
    s.alias = "Loud Fig";
  });
  const int oldPort = static_cast<int>(state->port);
  auto restarted = onLoop([&] { return service->restartServerFromSettings(); });
  ASSERT_TRUE(restarted);
  EXPECT_TRUE(restarted->https);
  // A restart builds a new HTTP server rather than changing the running one.
  EXPECT_NE(restarted->httpServer, state->httpServer);
  EXPECT_EQ(curl("https", restarted->port), R"({"alias":"Loud Fig"})")
      << "the new alias reaches peers after a restart";
  EXPECT_NE(runCommand("curl -s http://127.0.0.1:" + std::to_string(oldPort) + "/").exitCode, 0)
      << "the old socket is gone";

  // The certificate presented is the device identity, pinned by its fingerprint.
  auto presented = runCommand("openssl s_client -connect 127.0.0.1:" + std::to_string(restarted->port) +
                              " </dev/null 2>/dev/null | openssl x509 -noout -fingerprint -sha256");
  // openssl prints a "...Fingerprint=AB:CD:..." line; the part after '=' without colons and the
  // newline is compared with certificateHash.
  std::string fingerprint = presented.output.substr(presented.output.find('=') + 1);
  std::erase(fingerprint, ':');
  std::erase(fingerprint, '\n');
  EXPECT_EQ(fingerprint, identity().certificateHash);

  // Our clients reach it when they expect that fingerprint, and refuse it under any other.
  const auto url = "https://127.0.0.1:" + std::to_string(restarted->port) + "/api/Zephrin/v2/info";
  auto pinned = runOn(
      loop, clients->discoveryClient->send({.url = url, .expectedFingerprint = identity().certificateHash}));
  EXPECT_EQ(pinned.body, R"({"alias":"Loud Fig"})");
  // A fingerprint of 64 'A's does not match the certificate, so the pinned client refuses it with
  // HttpClientError.
  EXPECT_THROW(
      runOn(loop, clients->discoveryClient->send({.url = url, .expectedFingerprint = std::string(64, 'A')})),
      HttpClientError);
}

TEST_F(ServerServiceTest, second_start_while_running_returns_nothing_and_changes_nothing) {
  auto first = onLoop([&] { return service->startServer("  Quiet Fox ", false, 0); });
  ASSERT_TRUE(first);
  EXPECT_EQ(first->alias, "Quiet Fox") << "the alias is trimmed";
  // A start while a server runs returns nullopt, and the running server stays the same.
  auto second = onLoop([&] { return service->startServer("Other", true, 0); });
  EXPECT_FALSE(second);
  EXPECT_EQ(onLoop([&] { return (*service->state())->httpServer; }), first->httpServer);
}

TEST_F(ServerServiceTest, blank_alias_gets_a_random_one_and_an_impossible_port_falls_back) {
  auto state = onLoop([&] { return service->startServer("   ", false, 0); });
  ASSERT_TRUE(state);
  // Blank after trimming, so the alias comes from the random-alias dependency set up by
  // TestServer.
  EXPECT_EQ(state->alias, "Random Plum");
  // effectivePort keeps 0 through 65535 and maps anything outside that range to 7826.
  for (const std::int64_t port : {70000, 65536, -1})
    EXPECT_EQ(ServerService::effectivePort(port), 7826) << port;
  for (const std::int64_t port : {0, 1, 7826, 65535}) EXPECT_EQ(ServerService::effectivePort(port), port);
}

TEST_F(ServerServiceTest, port_in_use_is_reported_and_a_later_restart_starts_normally) {
  asio::io_context other;
  // The acceptor holds the port on its own io_context, which never runs; binding alone makes the
  // port busy.
  asio::ip::tcp::acceptor squatter(other, {asio::ip::make_address("127.0.0.1"), 0});
  const int busyPort = squatter.local_endpoint().port();
  std::string error;
  onLoop([&] {
    try {
      service->startServer("x", false, busyPort);
    } catch (const std::system_error& e) {
      error = e.what();
    }
  });
  EXPECT_NE(error.find("Cannot listen on 127.0.0.1:" + std::to_string(busyPort)), std::string::npos) << error;
  // A failed listen leaves no server state, and a later restart on port 0 starts normally.
  EXPECT_FALSE(onLoop([&] { return service->state()->has_value(); }));
  auto restarted = onLoop([&] { return service->restartServer("x", false, 0); });
  EXPECT_TRUE(restarted);
}

TEST_F(ServerServiceTest, own_heartbeat_restarts_a_server_that_does_not_answer) {
  auto state = onLoop([&] { return service->startServerFromSettings(); });
  // The settings are pointed at the bound port before the heartbeat to its own server.
  setSettings([&](SettingsState& s) { s.port = state->port; });
  EXPECT_TRUE(runOn(loop, service->checkServerState(false)));

  onLoop([&] { service->stopServer(); });
  EXPECT_FALSE(runOn(loop, service->checkServerState(false)));
  // Port 0 lets the restart bind any free port.
  setSettings([](SettingsState& s) { s.port = 0; });
  runOn(loop, service->checkServerStateAndRestart());
  EXPECT_TRUE(onLoop([&] { return service->state()->has_value(); })) << "the silent server was restarted";

  // With no local addresses the check throws runtime_error instead of answering false.
  localIps.clear();
  EXPECT_THROW(runOn(loop, service->checkServerState(false)), std::runtime_error);
}

TEST_F(ServerServiceTest, peer_heartbeats_record_status_or_error_and_the_first_200_wins) {
  setSettings([](SettingsState& s) { s.https = true; });
  auto state = onLoop([&] { return service->startServerFromSettings(); });
  setSettings([&](SettingsState& s) { s.port = state->port; });
  auto results = runOn(loop, service->checkServer({"127.0.0.2", "127.0.0.1"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].first, "127.0.0.2");
  EXPECT_TRUE(std::holds_alternative<std::string>(results[0].second)) << "nobody listens there";
  EXPECT_EQ(std::get<int>(results[1].second), 200);
  EXPECT_EQ(ServerService::getValidIp(results), "127.0.0.1");
  EXPECT_EQ(ServerService::getValidIp({}), "");
  EXPECT_EQ(ServerService::getValidIp({{"10.0.0.1", 404}, {"10.0.0.2", std::string("refused")}}), "");
  EXPECT_EQ(ServerService::getValidIp({{"10.0.0.1", 200}, {"10.0.0.2", 200}}), "10.0.0.1");
}

TEST_F(ServerServiceTest, pairing_code_sends_the_own_device_with_its_addresses_as_a_json_string) {
  setSettings([](SettingsState& s) { s.https = true; });
  auto state = onLoop([&] { return service->startServerFromSettings(); });
  setSettings([&](SettingsState& s) { s.port = state->port; });
  localIps = {"127.0.0.1", "10.0.0.5"};
  // The code is made from the address and then lower-cased, to show that connectByPin upper-cases
  // typed codes.
  const auto code = IpCompressor::compressIp("127.0.0.1");
  std::string lower = code;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(runOn(loop, service->connectByPin(lower)), CodePairingOutcome::paired)
      << "typed codes are upper-cased first";
  auto body = Json::parse(pairingBody);
  ASSERT_TRUE(body["device"].is_string());
  // The device goes out as a JSON string inside the body, so it is parsed a second time; its
  // localIps are joined with commas.
  auto device = Json::parse(body["device"].get<std::string>());
  EXPECT_EQ(device["id"], "own-id");
  EXPECT_EQ(device["localIps"], "127.0.0.1,10.0.0.5");

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runOn(loop, service->connectByPin(IpCompressor::compressIp("127.0.0.3"))),
            CodePairingOutcome::failed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(runOn(loop, service->connectByPin("I0L1")), CodePairingOutcome::failed)
      << "a typo is refused, never sent somewhere";
}

// Only the refusal of the other device's person is told apart: every other refusal may be a code
// that leads to the wrong device, or to none that shows its code.
TEST_F(ServerServiceTest, pairing_code_tells_a_refusal_by_the_other_person_from_other_failures) {
  setSettings([](SettingsState& s) { s.https = true; });
  auto state = onLoop([&] { return service->startServerFromSettings(); });
  setSettings([&](SettingsState& s) { s.port = state->port; });
  localIps = {"127.0.0.1"};
  // Only 403 with "Pairing refused" counts as refused; the same text under 500, and every other
  // 403 or 409, counts as failed.
  const std::vector<std::pair<std::pair<int, std::optional<std::string>>, CodePairingOutcome>> cases{
      {{403, "Pairing refused"}, CodePairingOutcome::refused},
      {{403, "Pairing is not open"}, CodePairingOutcome::failed},
      {{403, "No valid ip"}, CodePairingOutcome::failed},
      {{409, "Another device is waiting for confirmation"}, CodePairingOutcome::failed},
      {{500, "Pairing refused"}, CodePairingOutcome::failed},
  };
  for (const auto& [answer, outcome] : cases) {
    pairingAnswer = answer;
    EXPECT_EQ(runOn(loop, service->connectByPin(IpCompressor::compressIp("127.0.0.1"))), outcome)
        << answer.first << " " << *answer.second;
  }
}

// With no server, setting the PIN creates no state. With a running server whose state is given an
// empty WebSendState, the PIN and auto-accept are stored. After stopServer, currentState throws
// logic_error.
TEST_F(ServerServiceTest, web_share_pin_and_auto_accept_change_only_a_running_web_share) {
  onLoop([&] { service->setWebSendPin(std::string("1234")); });
  EXPECT_FALSE(onLoop([&] { return service->state()->has_value(); }));
  onLoop([&] {
    service->startServerFromSettings();
    // updateState maps the old optional state to a new one; here it only adds an empty web share,
    // so the setters below have one to change.
    service->serverUtils().updateState([](const std::optional<ServerState>& s) {
      auto next = *s;
      next.webSendState = WebSendState{};
      return std::optional<ServerState>(next);
    });
    service->setWebSendPin(std::string("1234"));
    service->setWebSendAutoAccept(true);
  });
  auto web = onLoop([&] { return (*service->state())->webSendState; });
  ASSERT_TRUE(web);
  EXPECT_EQ(web->pin, std::optional<std::string>("1234"));
  EXPECT_TRUE(web->autoAccept);
  EXPECT_THROW(onLoop([&] {
                 service->stopServer();
                 return service->serverUtils().currentState().port;
               }),
               std::logic_error);
}

}  // namespace
}  // namespace kestrow
