/*
 * Exercises the receive controller's discovery routes end to end: the fixture starts a core loop,
 * persistence, a nearby-devices service and a test server carrying the routes, then sends real
 * HTTP requests and checks statuses, JSON bodies, nearby-device state, log lines and what the
 * routes asked of the app. FakeEffects records every effect and report as a string, so tests
 * compare ordered lists. The pairing gate, confirmation, clock and PIN verdict are fixture fields
 * that tests drive directly. State the routes touch lives on the loop and is read through
 * loop.callSync. Routes that retry sleep on the FakeClock, so tests advance it by hand.
 */
#include "core/net/server/receive_controller_discovery.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "core/features/pairing/pairing_confirmation.h"
#include "core/features/pairing/pairing_routes.h"
#include "core/features/transfer/peer_route_flow.h"
#include "core/net/discovery/nearby_devices_service.h"
#include "core/net/http/body_source.h"
#include "core/net/http/http_client.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/http/http_request.h"
#include "core/runtime/logger.h"
#include "discovery_test_support.h"
#include "support/fake_ui_port.h"
#include "support/persistence_fixture.h"
#include "support/test_identity.h"
#include "support/test_server.h"

namespace kestrow::testing {
namespace {

using tcp = boost::asio::ip::tcp;

// The function-local static copies the shared identity's context once, so the own device's
// fingerprint and the "probing itself" requests all use the same certificate hash.
const StoredSecurityContext& identity() {
  static const StoredSecurityContext context = sharedIdentity().context;
  return context;
}

// Records each effect as "name:ip" (or "name:count") in `calls` and each screen report in
// `reports`, in call order; the three flags steer how chat storage and the send selection answer.
class FakeEffects : public PeerRouteEffects {
 public:
  boost::asio::awaitable<void> addChatDevice(Device device) override {
    calls.push_back("addChatDevice:" + device.ip);
    co_return;
  }
  // failStore throws before anything is kept, refuseAuthor answers false without keeping anything,
  // and otherwise the message and its origin are appended at the same index of their two vectors.
  boost::asio::awaitable<bool> addChatMessage(nlohmann::json msgInfo, ChatTextOrigin origin) override {
    if (failStore) throw std::runtime_error("database is locked");
    if (refuseAuthor) co_return false;
    messages.push_back(msgInfo);
    origins.push_back(origin);
    co_return true;
  }
  void changeToSendTab() override { calls.push_back("sendTab"); }
  boost::asio::awaitable<void> onDeviceTap(Device device) override {
    calls.push_back("tap:" + device.ip);
    co_return;
  }
  // Answers true only for a non-empty argument list, so an empty hand-over records "load:0" and
  // reports that nothing was loaded.
  boost::asio::awaitable<bool> loadSelectionFromArgs(std::vector<std::string> args) override {
    calls.push_back("load:" + std::to_string(args.size()));
    co_return !args.empty();
  }
  // Also read by the confirmation's file-count callback below, which turns true into 0 files and
  // false into 2.
  bool sendSelectionEmpty() override { return selectionEmpty; }
  boost::asio::awaitable<void> startSendSession(Device device) override {
    calls.push_back("send:" + device.ip);
    co_return;
  }
  void pairedByShownCode(const std::string& peerId) override {
    reports.push_back("pairedByShownCode:" + peerId);
  }
  void pairedByPasswordCode() override { reports.push_back("pairedByPasswordCode"); }
  void chatMessageStored() override { reports.push_back("chatMessageStored"); }

  // Every effect call in the order the routes made it; tests read it on the loop through
  // effectCalls().
  std::vector<std::string> calls;
  // What the routes reported for the screens (the feature turns these into its events).
  std::vector<std::string> reports;
  // Parallel to `origins`: entry i of each belongs to the same stored text.
  std::vector<nlohmann::json> messages;
  std::vector<ChatTextOrigin> origins;
  bool failStore = false;
  bool refuseAuthor = false;
  bool selectionEmpty = true;
};

// status stays 0 and body stays a null Json when the response has no body.
struct Answer {
  int status = 0;
  Json body;
};

class ReceiveDiscoveryRoutesTest : public ::testing::Test {
 protected:
  // The loop starts first because every service below takes its executor. Persistence comes before
  // favorites, and isolates before the nearby service that uses them. The routes are added before
  // server->start(), which is what yields the port.
  void SetUp() override {
    loop.start();
    persistence = fixture.start();
    favorites = std::make_unique<FavoritesService>(persistence);
    isolates = std::make_unique<IsolateController>(loop.context().get_executor(), DiscoveryEnvironment{},
                                                   ParentIsolateState::initial(testSyncState()));
    // The device check handed to the nearby service always answers false.
    nearby = std::make_unique<NearbyDevicesService>(
        loop.context().get_executor(), *isolates, *favorites, log,
        [](const Device&) -> boost::asio::awaitable<bool> { co_return false; });
    // The lambda reads ownDevice's state on each call, so setting the own device after
    // constructing the server still takes effect.
    server = std::make_unique<TestServer>(
        loop, TestServerOptions{.ownDevice = [this] { return *ownDevice.state(); }});
    clients = server->clients();

    Device own;
    own.id = "own-uuid";
    own.alias = "Quiet Fox";
    // Using the identity's hash as the own fingerprint is what makes a request carrying that hash
    // count as self-discovery (412).
    own.fingerprint = identity().certificateHash;
    ownDevice.setState(own);
    routes = server->addDiscoveryRoutes(ReceiveDiscoveryDependencies{
        .nearby = nearby.get(),
        .discoveryLog = &log,
        .pairing = &pairing,
        .confirm = &confirm,
        .flow = &peerFlow,
        .effects = &effects,
        .ownDevice = &ownDevice,
        .clock = &clock,
        .executor = loop.context().get_executor(),
        .deviceUuid = [] { return std::string("own-uuid"); },
        .deviceInfo =
            [] {
              return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
            },
        .translations = [] { return englishTexts(); },
        .receivePin =
            [this](const HttpRequest& request) {
              pinsSeen.push_back(request.queryParameter("pin").value_or(""));
              return pinVerdict;
            },
    });
    port = server->start();
  }
  // The server stops while the loop still runs, so its pending work can finish on the executor
  // before the loop goes away.
  void TearDown() override {
    server->stop();
    loop.stop();
  }

  // Blocks the calling thread until the request, run as a coroutine on the loop, has its response.
  // method, path and body are copied into the lambda; port and clients are read through `this`.
  Answer call(HttpMethod method, const std::string& path, std::optional<std::string> body = std::nullopt) {
    return runOn<Answer>(loop, [&, method, path, body]() -> boost::asio::awaitable<Answer> {
      HttpClientRequest request;
      request.method = method;
      request.url = "http://127.0.0.1:" + std::to_string(port) + path;
      // Without a body no body source is attached at all; with one it is sent as application/json.
      if (body) request.body = std::make_shared<StringBodySource>(*body, "application/json");
      auto exchange = clients->discoveryClient->send(std::move(request));
      const HttpClientResponse response = co_await std::move(exchange);
      Answer answer{response.status, Json()};
      // Parsing with exceptions off turns a non-JSON answer into a discarded value instead of
      // throwing, so a case that expects an object fails its check rather than crashing the test.
      if (!response.body.empty()) answer.body = Json::parse(response.body, nullptr, false);
      co_return answer;
    });
  }
  // The same, moving the fake clock on whenever the route waits on it (a peer asked again).
  Answer callAdvancingClock(HttpMethod method, const std::string& path, std::optional<std::string> body) {
    // The request runs on another thread. This thread polls every millisecond and, whenever
    // something sleeps on the clock, moves it on 2 s, so a route's retries (such as a refused
    // heartbeat asked again) finish without real waiting.
    auto answer = std::async(std::launch::async, [&] { return call(method, path, body); });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      if (clock.sleepers() > 0) clock.advance(std::chrono::seconds(2));
    }
    return answer.get();
  }
  // A register body of a peer that answers heartbeats at `peerPort` (this test's own server).
  Json registerBody(std::optional<int> peerPort = std::nullopt, const std::string& fingerprint = "PEERFP") {
    return Json{{"alias", "Peer"},         {"version", "2.1"},           {"deviceModel", "Mac"},
                {"deviceType", "desktop"}, {"fingerprint", fingerprint}, {"port", peerPort.value_or(port)},
                {"protocol", "http"},      {"download", false},          {"id", "peer-id"}};
  }
  // The person's answer to the pairing question that waits (held dialogs only).
  void answerPairing(bool confirmed) {
    // Waits for exactly one held dialog, then takes its callback, empties the held list and
    // answers, all on the loop, where the dialog state lives.
    ASSERT_TRUE(waitUntil([&] { return loop.callSync([&] { return ui.held.size() == 1; }); }));
    loop.callSync([&] {
      auto answer = std::move(ui.held.front());
      ui.held.clear();
      answer(confirmed);
    });
  }
  // What the routes did to the app so far, read on the loop.
  std::vector<std::string> effectCalls() {
    return loop.callSync([&] { return effects.calls; });
  }
  // A POST from another address of this machine (a second device), answered status.
  int postFrom(const std::string& from, const std::string& path, const std::string& body) {
    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(boost::asio::ip::make_address(from), 0));
    socket.connect(
        tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
    // Connection: close makes the server end the connection after one answer, and Content-Length
    // is the body's byte count.
    const std::string request =
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
        "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    boost::asio::write(socket, boost::asio::buffer(request));
    boost::asio::streambuf answer;
    // Only the status line is read: "HTTP/1.1 429 ..." splits into version "HTTP/1.1" and status
    // 429. If parsing fails, status stays 0.
    boost::asio::read_until(socket, answer, "\r\n");
    std::istream line(&answer);
    std::string version;
    int status = 0;
    line >> version >> status;
    return status;
  }
  // A connect_by_code body of a peer answering at this test's server, and a QR registration.
  std::string codeBody() {
    Json device = registerBody(std::nullopt, "PEERFP");
    device["ip"] = "192.0.2.10";
    device["https"] = false;
    device["scanTime"] = 0;
    device["localIps"] = "192.0.2.10";
    return Json{{"device", device.dump()}}.dump();
  }
  // A non-zero scanTime is what the QR tests send to register while a code is shown.
  std::string qrBody() {
    Json body = registerBody();
    body["scanTime"] = 1'700'000'000'000;
    return body.dump();
  }
  std::vector<std::string> nearbyAddresses() {
    return loop.callSync([&] { return nearby->state()->devices.keys(); });
  }

  // Declared first, so it is destroyed last, after every member that holds its executor.
  CoreLoop loop;
  testing::PersistenceFixture fixture;
  std::shared_ptr<PersistenceService> persistence;
  std::unique_ptr<FavoritesService> favorites;
  std::unique_ptr<IsolateController> isolates;
  DiscoveryLogger log;
  std::unique_ptr<NearbyDevicesService> nearby;
  // Read by the server for its own description and by the routes; a code pairing writes its
  // scanTime (see code_pairing_registers_the_caller_and_registers_back).
  Notifier<Device> ownDevice;
  // showCode opens one showing; the tests show a successful pairing or repeated failures from one
  // address close it.
  PairingGate pairing;
  FakeUiPort ui;
  PeerRouteFlow peerFlow{ui};
  FakeEffects effects;
  // The events the pairing question fired for the code's screens (on the loop).
  std::vector<std::string> refusedEvents;
  // The first callback supplies the dialog's fileCount (0 or 2). The second keeps only the payload
  // of pairingRefusedWhileWaiting events, which is the refused device's address.
  PairingConfirmation confirm{ui, [this] { return effects.selectionEmpty ? std::size_t{0} : std::size_t{2}; },
                              [this](AnyEvent event) {
                                if (event.name == events::pairingRefusedWhileWaiting)
                                  refusedEvents.push_back(std::any_cast<std::string>(event.payload));
                              }};
  // What the receive PIN check answers, and the PINs it was given.
  PinAttemptGuard::Verdict pinVerdict = PinAttemptGuard::Verdict::allowed;
  std::vector<std::string> pinsSeen;
  // Shared with the routes; sleepers() counts the coroutines waiting on it, and advance() wakes
  // those whose time has come.
  FakeClock clock;
  std::unique_ptr<TestServer> server;
  std::shared_ptr<const HttpClientCollection> clients;
  std::shared_ptr<ReceiveDiscoveryRoutes> routes;
  int port = 0;
};

// Table-driven test: each request must get its status, and either the {"message": ...} body or at
// least a JSON object. None of them may register a device or call an effect.
TEST_F(ReceiveDiscoveryRoutesTest, every_route_answers_with_its_status_and_message) {
  const std::string own = identity().certificateHash;
  // Port 1 is used on the assumption that nothing listens there, so the heartbeat back fails and
  // the route answers with the connection error.
  const int closedPort = 1;  // nothing listens there: the heartbeat fails
  // An unreachable peer is told, and the user shown, the connection error text of the tables.
  std::ifstream english(i18ntest::tablesDirectory() / "en.json");
  // The same text must be the answer's message and the single toast the user sees.
  const std::string netError = Json::parse(english)["connection"]["net_error"];
  struct Case {
    const char* name;
    HttpMethod method;
    std::string path;
    std::optional<std::string> body;
    int status;
    std::optional<std::string> message;
  };
  // scanTime must be a number; sent as the text "12" it makes the whole body malformed.
  Json noScanTimeAsText = registerBody();
  noScanTimeAsText["scanTime"] = "12";
  const std::vector<Case> cases = {
      {"info, probing itself",
       HttpMethod::get,
       "/api/Zephrin/v1/info?fingerprint=" + own,
       {},
       412,
       "Self-discovered"},
      {"info v2, another prober", HttpMethod::get, "/api/Zephrin/v2/info?fingerprint=X", {}, 200, {}},
      {"info, no fingerprint", HttpMethod::get, "/api/Zephrin/v1/info", {}, 200, {}},
      {"register, not JSON", HttpMethod::post, "/api/Zephrin/v2/register", "{nope", 400,
       "Request body malformed"},
      {"register, no fingerprint", HttpMethod::post, "/api/Zephrin/v1/register", R"({"alias":"x"})", 400,
       "Request body malformed"},
      {"register, scanTime as text", HttpMethod::post, "/api/Zephrin/v2/register", noScanTimeAsText.dump(),
       400, "Request body malformed"},
      {"register, itself", HttpMethod::post, "/api/Zephrin/v2/register",
       registerBody(std::nullopt, own).dump(), 412, "Self-discovered"},
      {"register, unreachable peer", HttpMethod::post, "/api/Zephrin/v2/register",
       registerBody(closedPort).dump(), 400, netError},
      {"pinRegister, not JSON", HttpMethod::post, "/api/Zephrin/v2/pinRegister", "[]", 400,
       "Request body malformed"},
      {"heartbeat", HttpMethod::post, "/api/Zephrin/v2/heartbeat", "anything", 200, {}},
      {"show, wrong token", HttpMethod::post, "/api/Zephrin/v1/show?token=guess", R"({"args":[]})", 403,
       "Invalid token"},
      {"show v2, no token", HttpMethod::post, "/api/Zephrin/v2/show", R"({"args":[]})", 403, "Invalid token"},
      {"send-message, not a message", HttpMethod::post, "/api/Zephrin/v2/send-message", R"({"msg":"hi"})",
       400, "获取失败"},
      {"connect_by_code, no code shown", HttpMethod::post, "/api/Zephrin/v2/connect_by_code",
       Json{{"device", registerBody().dump()}}.dump(), 403, "Pairing is not open"},
      {"connect_by_code, malformed", HttpMethod::post, "/api/Zephrin/v2/connect_by_code", R"({"device":5})",
       400, "Request body malformed"},
  };
  // All cases go through callAdvancingClock because the unreachable-peer case retries on the clock
  // before it gives up.
  for (const auto& c : cases) {
    const Answer answer = callAdvancingClock(c.method, c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.name;
    if (c.message) {
      EXPECT_EQ(answer.body, (Json{{"message", *c.message}})) << c.name;
    } else {
      EXPECT_TRUE(answer.body.is_object()) << c.name;
    }
  }
  // Checked after the loop: only the unreachable peer produced a toast, and no case added a device
  // or touched the app.
  EXPECT_TRUE(nearbyAddresses().empty()) << "no refused request registers anything";
  EXPECT_EQ(ui.names("toast"), (std::vector<std::string>{netError}));
  EXPECT_TRUE(effects.calls.empty());
}

// A peer that heard this device's announcement registers at once, which can be just before its own
// server listens: the first heartbeat back is refused, and no error may be shown for that.
TEST_F(ReceiveDiscoveryRoutesTest,
       a_peer_whose_server_starts_just_after_it_registers_is_asked_again_not_reported) {
  // Binding to port 0 and closing again reserves a free port number that refuses connections for
  // now.
  boost::asio::io_context peerIo;
  tcp::acceptor peerServer(peerIo, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  const int peerPort = peerServer.local_endpoint().port();
  peerServer.close();  // the peer has not started listening yet

  auto answer = std::async(std::launch::async, [&] {
    return call(HttpMethod::post, "/api/Zephrin/v2/register", registerBody(peerPort).dump());
  });
  // Exactly one sleeper means the route got the refused heartbeat and now waits to ask again.
  ASSERT_TRUE(waitUntil([&] { return clock.sleepers() == 1; })) << "the refused heartbeat is asked again";
  // Now the peer listens and answers its heartbeat.
  peerServer.open(tcp::v4());
  // reuse_address allows binding the port that was just closed.
  peerServer.set_option(tcp::acceptor::reuse_address(true));
  peerServer.bind(
      tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(peerPort)));
  peerServer.listen();
  // A one-shot peer: accepts one connection, reads the request up to the blank line after the
  // headers and answers 200 with "{}".
  std::thread peer([&] {
    tcp::socket socket(peerIo);
    peerServer.accept(socket);
    boost::asio::streambuf request;
    boost::asio::read_until(socket, request, "\r\n\r\n");
    boost::asio::write(socket, boost::asio::buffer(std::string_view(
                                   "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}")));
  });
  // listen() has already run, so the retried heartbeat's connection is queued even if the peer
  // thread has not reached accept yet.
  clock.advance(std::chrono::seconds(2));
  const Answer registered = answer.get();
  peer.join();
  EXPECT_EQ(registered.status, 200);
  EXPECT_TRUE(ui.names("toast").empty()) << "no connection error for a peer that answered the second time";
  EXPECT_EQ(nearbyAddresses(), std::vector<std::string>{"127.0.0.1"});
}

TEST_F(ReceiveDiscoveryRoutesTest, info_describes_this_device) {
  // Without a fingerprint the info route describes this device: alias from ownDevice, model
  // "Linux" from deviceInfo, id from deviceUuid.
  const Answer answer = call(HttpMethod::get, "/api/Zephrin/v2/info");
  EXPECT_EQ(answer.body, (Json{{"alias", "Quiet Fox"},
                               {"version", "2.1"},
                               {"deviceModel", "Linux"},
                               {"deviceType", "desktop"},
                               {"fingerprint", identity().certificateHash},
                               {"download", false},
                               {"id", "own-uuid"}}));
}

// With no id the peer is stored under a generated id of 36 characters, and with no scanTime its
// scanTime is 0. The answer carries this device's own id.
TEST_F(ReceiveDiscoveryRoutesTest, a_register_without_scan_time_or_id_adds_the_peer_under_a_fresh_id) {
  Json body = registerBody();
  body.erase("id");
  const Answer answer = call(HttpMethod::post, "/api/Zephrin/v2/register", body.dump());
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body["id"], "own-uuid");
  ASSERT_EQ(nearbyAddresses(), (std::vector<std::string>{"127.0.0.1"}));
  const Device peer = nearby->state()->devices.at("127.0.0.1");
  EXPECT_EQ(peer.id.size(), 36u);
  EXPECT_EQ(peer.scanTime, 0);
  // The log line names the route, the peer's alias and the request's address.
  EXPECT_EQ(log.state()->back().log, "[DISCOVER/TCP] Received \"/register\" HTTP request: Peer (127.0.0.1)");
  EXPECT_TRUE(effects.calls.empty());
}

// The first register is accepted but pairs nothing because no code is shown. The queued answer
// `true` confirms the dialog the second register raises. The third is accepted and stores the new
// scanTime, but the showing is used up, so it pairs no more.
TEST_F(ReceiveDiscoveryRoutesTest, pairing_by_qr_code_acts_only_while_the_code_is_shown_and_only_once) {
  Json body = registerBody();
  body["scanTime"] = 1'700'000'000'000;
  // The body's ip is ignored; every check below expects the request's address 127.0.0.1.
  body["ip"] = "192.0.2.77";  // a peer's claim; the request's own address is used

  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/register", body.dump()).status, 200);
  EXPECT_TRUE(effects.calls.empty()) << "no code shown";

  loop.callSync([&] {
    pairing.showCode();
    ui.answers.push_back(true);  // the person confirms the device
  });
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/register", body.dump()).status, 200);
  ASSERT_TRUE(waitUntil([&] { return effectCalls().size() == 2; }));
  EXPECT_EQ(effectCalls(), (std::vector<std::string>{"addChatDevice:127.0.0.1", "tap:127.0.0.1"}));
  EXPECT_EQ(effects.reports, (std::vector<std::string>{"pairedByShownCode:peer-id"}));

  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/register", body.dump()).status, 200);
  EXPECT_EQ(effectCalls().size(), 2u) << "one showing pairs once";
  EXPECT_EQ(effects.reports.size(), 1u);
  EXPECT_EQ(nearby->state()->devices.at("127.0.0.1").scanTime, 1'700'000'000'000);
}

TEST_F(ReceiveDiscoveryRoutesTest, pin_register_pairs_only_with_the_peer_whose_code_was_typed) {
  Json body = registerBody();
  body["scanTime"] = 1'700'000'000'000;
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/pinRegister", body.dump()).status, 200);
  EXPECT_TRUE(effects.calls.empty());
  loop.callSync([&] { pairing.expectPinRegister("127.0.0.1"); });
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/pinRegister", body.dump()).status, 200);
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"addChatDevice:127.0.0.1", "sendTab"}));
}

// The token "show-token" is accepted on v1 and v2. The empty list loads nothing and only the
// second hand-over is followed by the single sendTab. Each hand-over shows the window.
TEST_F(ReceiveDiscoveryRoutesTest, the_hand_over_brings_the_window_back_and_loads_the_arguments) {
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v1/show?token=show-token", R"({"args":[]})").status, 200);
  ASSERT_EQ(
      call(HttpMethod::post, "/api/Zephrin/v2/show?token=show-token", R"({"args":["/tmp/a.txt"]})").status,
      200);
  ASSERT_TRUE(waitUntil([&] { return loop.callSync([&] { return effects.calls.size() >= 3; }); }));
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"load:0", "load:1", "sendTab"}));
  EXPECT_EQ(ui.names("showWindow").size(), 2u);
  // More than one body carries is refused out loud, so that the second start can tell.
  const Json tooMany = {{"args", std::vector<std::string>(2000, "/home/user/" + std::string(30, 'f'))}};
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/show?token=show-token", tooMany.dump()).status, 413);
  EXPECT_EQ(loop.callSync([&] { return effects.calls.size(); }), 3u);
}

TEST_F(ReceiveDiscoveryRoutesTest, a_hand_over_whose_body_is_not_arguments_still_brings_the_window_back) {
  // An array, non-JSON text, non-string args, args as a single string and null each still get 200
  // and one more showWindow, while no arguments are loaded.
  for (const char* body : {"[1]", "not json", R"({"args":[1,2]})", R"({"args":"/tmp/a.txt"})", "null"}) {
    SCOPED_TRACE(body);
    const auto shown = ui.names("showWindow").size();
    EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/show?token=show-token", body).status, 200)
        << "the second start must hear that this instance runs, or it starts a second window";
    EXPECT_EQ(ui.names("showWindow").size(), shown + 1);
  }
  EXPECT_TRUE(loop.callSync([&] { return effects.calls.empty(); })) << "the body is ignored";
}

// Whatever the peer claims, the stored text is marked as one of the peer's own (isMine 1), unread,
// of type 0, timed by the clock, addressed from the request and without a file name; msg is kept
// unchanged.
TEST_F(ReceiveDiscoveryRoutesTest, a_chat_text_is_stored_as_received_now_from_the_sending_address) {
  const Json message = {{"uuid", "chat-1"},     {"alias", "Peer"},      {"id", 5},
                        {"sendTime", 1},        {"isRead", 1},          {"msgType", 1},
                        {"msg", "/etc/passwd"}, {"isSendSuccess", 1},   {"isMine", 0},
                        {"ip", "192.0.2.9"},    {"deviceModel", "Mac"}, {"deviceType", 2},
                        {"fileName", "x"}};
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/send-message", message.dump()).status, 200);
  ASSERT_EQ(effects.messages.size(), 1u);
  const Json stored = effects.messages[0];
  EXPECT_EQ(stored["isMine"], 1);
  EXPECT_EQ(stored["isRead"], 0);
  EXPECT_EQ(stored["msgType"], 0);
  EXPECT_EQ(stored["sendTime"], clock.nowMillis());
  EXPECT_EQ(stored["ip"], "127.0.0.1");
  EXPECT_EQ(stored["msg"], "/etc/passwd") << "kept as text, never as a path";
  EXPECT_EQ(stored["fileName"], "");
  EXPECT_EQ(effects.origins.at(0).ip, "127.0.0.1");

  // 2000 characters are taken and 2001 are refused with 413, so the limit is 2000 characters
  // inclusive; `messages` grows only by the first.
  Json tooLong = message;
  tooLong["msg"] = std::string(2000, 'x');
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/send-message", tooLong.dump()).status, 200);
  tooLong["msg"] = std::string(2001, 'x');
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/send-message", tooLong.dump()).status, 413);
  EXPECT_EQ(effects.messages.size(), 2u);

  // A refused author gets 403 and nothing is reported; the reports still hold just the two stored
  // texts.
  effects.refuseAuthor = true;
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/send-message", message.dump()).status, 403);
  effects.refuseAuthor = false;
  EXPECT_EQ(effects.reports, (std::vector<std::string>{"chatMessageStored", "chatMessageStored"}))
      << "only the two texts that were stored are reported";

  // A store that throws is answered 400 with the route's failure message and is not reported.
  effects.failStore = true;
  const Answer failed = call(HttpMethod::post, "/api/Zephrin/v2/send-message", message.dump());
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(failed.body["message"], "获取失败");
  EXPECT_EQ(effects.reports.size(), 2u) << "a text that was not stored is not reported";
}

// Each verdict maps to a status: refused 401, coolingDown 429, allowed 200. Only the allowed
// request stores the text, and the guard sees the PIN "4321" on all three requests.
TEST_F(ReceiveDiscoveryRoutesTest, a_chat_text_passes_the_receive_pin_check_before_it_is_read) {
  const Json message = {{"uuid", "chat-1"}, {"alias", "Peer"},   {"id", 5},        {"sendTime", 1},
                        {"isRead", 1},      {"msgType", 0},      {"msg", "hi"},    {"isSendSuccess", 1},
                        {"isMine", 0},      {"ip", "192.0.2.9"}, {"deviceType", 2}};
  const struct {
    PinAttemptGuard::Verdict verdict;
    int status;
    std::size_t stored;
  } cases[] = {
      {PinAttemptGuard::Verdict::refused, 401, 0},
      {PinAttemptGuard::Verdict::coolingDown, 429, 0},
      {PinAttemptGuard::Verdict::allowed, 200, 1},
  };
  for (const auto& c : cases) {
    pinVerdict = c.verdict;
    EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/send-message?pin=4321", message.dump()).status,
              c.status);
    EXPECT_EQ(effects.messages.size(), c.stored);
  }
  EXPECT_EQ(pinsSeen, (std::vector<std::string>{"4321", "4321", "4321"}));
}

// A chat flood from 64 addresses, each past its budget, takes turns with texts that are taken: the
// refusals are told per address, the first few by name and the rest counted when the minute ends,
// though nothing more comes (the count had waited for the next refusal, which may never come), and
// every refusal is in one count or another. A text taken from one address never makes another's
// refusals be told again. (Five seconds of it show what thirty would, in far fewer requests.)
TEST_F(ReceiveDiscoveryRoutesTest, a_chat_flood_from_many_addresses_is_told_in_a_few_lines_that_count_it) {
  // The sink may run on the server's thread while the test reads `lines`, hence the mutex. It
  // keeps only warnings and above from the ReceiveController logger.
  std::mutex mutex;
  std::vector<std::string> lines;
  const int sink = LogRoot::addSink([&](const LogRecord& r) {
    if (r.level < LogLevel::warning || r.loggerName != "ReceiveController") return;
    std::lock_guard lock(mutex);
    lines.push_back(r.message);
  });
  const auto text = [](const std::string& author, int id) {
    return Json{{"uuid", author}, {"alias", "Peer"},   {"id", id},       {"sendTime", id},
                {"isRead", 0},    {"msgType", 0},      {"msg", "hi"},    {"isSendSuccess", 1},
                {"isMine", 0},    {"ip", "192.0.2.9"}, {"deviceType", 2}}
        .dump();
  };
  std::size_t refused = 0;
  std::size_t taken = 0;
  const auto send = [&](int device, int count) {
    const std::string address = "127.0.1." + std::to_string(device + 1);
    for (int i = 0; i < count; ++i) {
      const int status = postFrom(address, "/api/Zephrin/v2/send-message", text(address, i));
      ASSERT_TRUE(status == 200 || status == 429) << status;
      ++(status == 200 ? taken : refused);
    }
  };
  constexpr int devices = 64;
  // Each spends its burst at once, then sends three texts a second where two are taken.
  for (int device = 0; device < devices; ++device) send(device, 31);
  constexpr int seconds = 5;
  // One second per round: with three texts each and two taken, one is refused per device per
  // second.
  for (int second = 1; second <= seconds; ++second) {
    clock.advance(std::chrono::seconds(1));
    for (int device = 0; device < devices; ++device) send(device, 3);
  }
  const auto counted = [&] {
    std::lock_guard lock(mutex);
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.ends_with(" more like this from several sources in the last minute");
    });
  };
  // 5 s of rounds plus 54 s make 59 s, short of the minute, so no count has been written. The next
  // second ends the minute, and the count must appear without any new refusal; it is written
  // asynchronously, hence waitUntil.
  clock.advance(std::chrono::seconds(60 - seconds - 1));
  EXPECT_FALSE(counted()) << "counted before its minute ends";
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(waitUntil(counted)) << "the minute ended, its count was not written";
  // The next minute's refusals are told afresh.
  clock.advance(std::chrono::seconds(1));
  send(0, 31);
  LogRoot::removeSink(sink);

  // refused = 64 × (1 + 5) + 1 = 385, and taken = 64 × (30 + 2 × 5) + 30 = 2590.
  EXPECT_EQ(refused, static_cast<std::size_t>(devices) * (1 + seconds) + 1);
  EXPECT_EQ(taken, static_cast<std::size_t>(devices) * (30 + 2 * seconds) + 30);
  std::size_t told = 0;
  std::size_t named = 0;
  std::size_t summaries = 0;
  std::set<std::string> addresses;
  // A named line counts one refusal and must name an address at most once per minute. A summary
  // line starts with its count, which stoul reads from the leading digits, and it starts a new
  // minute, so the set is cleared.
  for (const auto& line : lines) {
    if (line.starts_with("Refusing chat texts from ")) {
      ++told;
      ++named;
      EXPECT_TRUE(addresses.insert(line).second) << "one line per address in a minute: " << line;
    } else if (line.ends_with(" more like this from several sources in the last minute")) {
      told += std::stoul(line);
      ++summaries;
      addresses.clear();
    }
  }
  // Named lines plus the summary's count must add up to all 385 refusals, with one summary and at
  // most eleven names.
  EXPECT_EQ(told, refused) << "every refusal is counted";
  EXPECT_EQ(summaries, 1u);
  EXPECT_LE(named, 11u) << "ten in the flood's minute, one in the next";
  EXPECT_LE(lines.size(), 12u);
}

// With a showing and a queued confirmation, the caller is registered under its request address.
// The peer and this device share the clock's current time as scanTime. The empty selection means
// only sendTab follows.
TEST_F(ReceiveDiscoveryRoutesTest, code_pairing_registers_the_caller_and_registers_back) {
  loop.callSync([&] {
    pairing.showCode();
    ui.answers.push_back(true);
  });
  Json device = registerBody(std::nullopt, "PEERFP");
  device["ip"] = "192.0.2.10";
  device["https"] = false;
  device["scanTime"] = 0;
  device["localIps"] = "192.0.2.10";
  const Answer answer =
      call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", Json{{"device", device.dump()}}.dump());
  ASSERT_EQ(answer.status, 200);
  ASSERT_EQ(nearbyAddresses(), (std::vector<std::string>{"127.0.0.1"}));
  EXPECT_EQ(nearby->state()->devices.at("127.0.0.1").scanTime, clock.nowMillis());
  EXPECT_EQ(ownDevice.state()->scanTime, clock.nowMillis());
  ASSERT_TRUE(waitUntil([&] { return !effectCalls().empty(); }));
  EXPECT_EQ(effectCalls(), (std::vector<std::string>{"sendTab"}));
  EXPECT_EQ(effects.reports, (std::vector<std::string>{"pairedByPasswordCode"}));
}

// With no ip and only unreachable localIps, no address answers, so the request gets 403 "No valid
// ip" and nothing is registered.
TEST_F(ReceiveDiscoveryRoutesTest, code_pairing_from_a_peer_that_does_not_answer_is_refused) {
  loop.callSync([&] { pairing.showCode(); });
  Json device = registerBody(std::nullopt, "PEERFP");
  device["https"] = false;
  device["scanTime"] = 0;
  device["localIps"] = "192.0.2.10,192.0.2.11";
  const Answer answer =
      call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", Json{{"device", device.dump()}}.dump());
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(answer.body["message"], "No valid ip");
  EXPECT_TRUE(nearbyAddresses().empty());
}

// All requests here come from 127.0.0.1. A failed attempt leaves the showing open, the confirmed
// one closes it, and in a new showing three failures hold the address off, so even the working
// body is told pairing is not open.
TEST_F(ReceiveDiscoveryRoutesTest, a_code_pairing_that_fails_leaves_pairing_open_for_the_real_peer) {
  loop.callSync([&] { pairing.showCode(); });
  Json unreachable = registerBody(std::nullopt, "PEERFP");
  unreachable["https"] = false;
  unreachable["scanTime"] = 0;
  unreachable["localIps"] = "192.0.2.10,192.0.2.11";
  const std::string failing = Json{{"device", unreachable.dump()}}.dump();
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", failing).status, 403);

  Json device = registerBody(std::nullopt, "PEERFP");
  device["ip"] = "192.0.2.10";
  device["https"] = false;
  device["scanTime"] = 0;
  device["localIps"] = "192.0.2.10";
  const std::string working = Json{{"device", device.dump()}}.dump();
  loop.callSync([&] { ui.answers.push_back(true); });
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", working).status, 200)
      << "the failed attempt did not use the showing up";
  ASSERT_TRUE(waitUntil([&] { return !effectCalls().empty(); })) << "confirmed";
  EXPECT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", working).status, 403)
      << "the completed one did";

  // An address that keeps failing is held off for the rest of the showing.
  loop.callSync([&] { pairing.showCode(); });
  for (int i = 0; i < 3; ++i) call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", failing);
  const Answer held = call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", working);
  EXPECT_EQ(held.status, 403);
  EXPECT_EQ(held.body["message"], "Pairing is not open");
}

// A code is a short text anybody nearby can read or guess: a device that pairs through it waits until
// the person has seen which device it is, and only Confirm sends it the selection.
TEST_F(ReceiveDiscoveryRoutesTest, a_device_that_pairs_by_a_shown_code_is_sent_nothing_until_confirmed) {
  // For each way of pairing the peer gets 200 at once, the dialog is held, and nothing is sent
  // until Confirm. fileCount is 2 because the selection is not empty. Confirming uses up the
  // showing.
  const struct {
    const char* way;
    std::string path;
    std::string body;
    std::vector<std::string> afterConfirm;
  } cases[] = {
      {"password code", "/api/Zephrin/v2/connect_by_code", codeBody(), {"sendTab", "send:127.0.0.1"}},
      {"QR code", "/api/Zephrin/v2/register", qrBody(), {"addChatDevice:127.0.0.1", "tap:127.0.0.1"}},
  };
  effects.selectionEmpty = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    // The lists are cleared so the second case's checks see only its own calls and dialog.
    loop.callSync([&] {
      effects.calls.clear();
      ui.calls.clear();
      ui.holdDialogs = true;
      pairing.showCode();
    });
    ASSERT_EQ(call(HttpMethod::post, c.path, c.body).status, 200) << "the peer is answered at once";
    ASSERT_TRUE(waitUntil([&] { return loop.callSync([&] { return ui.held.size() == 1; }); }));
    const auto asked = loop.callSync([&] { return ui.calls.back(); });
    EXPECT_EQ(asked.name, pairingRoutes::confirmPairingDialog.id.str());
    EXPECT_EQ(
        asked.args,
        (nlohmann::json{{"alias", "Peer"}, {"deviceModel", "Mac"}, {"ip", "127.0.0.1"}, {"fileCount", 2}}));
    EXPECT_TRUE(effectCalls().empty()) << "nothing before the person confirms";

    answerPairing(true);
    ASSERT_TRUE(waitUntil([&] { return effectCalls().size() == c.afterConfirm.size(); }));
    EXPECT_EQ(effectCalls(), c.afterConfirm);
    EXPECT_FALSE(loop.callSync([&] { return pairing.showingCode(); })) << "the showing is used up";
  }
}

TEST_F(ReceiveDiscoveryRoutesTest, a_refused_device_gets_nothing_and_stays_refused_while_the_code_shows) {
  effects.selectionEmpty = false;
  for (const auto& [path, body] : {std::pair{std::string("/api/Zephrin/v2/connect_by_code"), codeBody()},
                                   std::pair{std::string("/api/Zephrin/v2/register"), qrBody()}}) {
    SCOPED_TRACE(path);
    loop.callSync([&] {
      ui.holdDialogs = true;
      pairing.showCode();
    });
    ASSERT_EQ(call(HttpMethod::post, path, body).status, 200);
    answerPairing(false);
    // The refusal is handled on the loop after answerPairing returns, so the test waits until
    // nothing is waiting before it asks again.
    ASSERT_TRUE(waitUntil([&] { return !loop.callSync([&] { return pairing.waiting().has_value(); }); }));
    const Answer again = call(HttpMethod::post, path, body);
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.body["message"], "Pairing refused");
    EXPECT_TRUE(effectCalls().empty());
    EXPECT_TRUE(loop.callSync([&] { return pairing.showingCode(); }))
        << "the code stays open for another device";
  }
  // Dismissing the question refuses as well.
  loop.callSync([&] {
    ui.holdDialogs = false;
    pairing.showCode();
  });
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", codeBody()).status, 200);
  ASSERT_TRUE(waitUntil([&] { return loop.callSync([&] { return pairing.refused("127.0.0.1"); }); }));
  EXPECT_TRUE(effectCalls().empty());
}

// While the first device's dialog is held, other addresses and the waiting device itself get 409.
// Only the other addresses are reported to the page, and one dialog stays open. Confirming then
// acts only for the first device.
TEST_F(ReceiveDiscoveryRoutesTest,
       a_second_device_asking_while_the_first_waits_is_refused_and_the_page_told) {
  effects.selectionEmpty = false;
  loop.callSync([&] {
    ui.holdDialogs = true;
    pairing.showCode();
  });
  ASSERT_EQ(call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", codeBody()).status, 200);
  ASSERT_TRUE(waitUntil([&] { return loop.callSync([&] { return ui.held.size() == 1; }); }));

  EXPECT_EQ(postFrom("127.0.0.7", "/api/Zephrin/v2/connect_by_code", codeBody()), 409);
  EXPECT_EQ(postFrom("127.0.0.8", "/api/Zephrin/v2/register", qrBody()), 409);
  const Answer same = call(HttpMethod::post, "/api/Zephrin/v2/connect_by_code", codeBody());
  EXPECT_EQ(same.status, 409) << "the waiting device asking again";
  EXPECT_EQ(same.body["message"], "Another device is waiting for confirmation");
  EXPECT_EQ(loop.callSync([&] { return refusedEvents; }),
            (std::vector<std::string>{"127.0.0.7", "127.0.0.8"}))
      << "only other devices are reported to the page";
  EXPECT_EQ(loop.callSync([&] { return ui.held.size(); }), 1u) << "one question at a time";

  answerPairing(true);
  ASSERT_TRUE(waitUntil([&] { return effectCalls().size() == 2; }));
  EXPECT_EQ(effectCalls(), (std::vector<std::string>{"sendTab", "send:127.0.0.1"}))
      << "only the first device";
}

}  // namespace
}  // namespace kestrow::testing
