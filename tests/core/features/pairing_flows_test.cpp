/*
 * Tests the pairing flows: building and reading the QR payload, which scanned addresses may be
 * probed, the scan-result processor against a fake peer and navigator, and the password-code view
 * model on both sides. Processor tests run each detection on a started CoreLoop through runOn.
 * Their fakes record probes, registrations and navigator calls as strings, so outcomes compare as
 * lists. Many cases build a fresh processor but share the fixture's fakes, so navigator lines are
 * cleared per case while probes may accumulate. Password-code tests create, drive and dispose the
 * view model on the loop through callSync.
 */
#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/features/pairing/password_code_vm.h"
#include "core/features/pairing/qr_payload.h"
#include "core/features/pairing/scan_result_processor.h"
#include "core/runtime/core_loop.h"
#include "core/util/ip_compressor.h"
#include "support/run_on.h"
#include "support/wait.h"

namespace kestrow {
namespace {

using testing::runOn;
using testing::waitUntil;

Device ownDevice() {
  Device d;
  d.id = "own-id";
  d.ip = "10.1.0.5";
  d.version = "2.1";
  d.port = 7826;
  d.https = true;
  d.fingerprint = "ABC123";
  d.alias = "Calm Fig";
  d.deviceModel = "Linux";
  d.deviceType = DeviceType::desktop;
  return d;
}

TEST(QrPayloadTest, payload_keeps_the_record_order_with_ip_replaced_and_two_keys_appended) {
  const auto text = QrPayload::make(ownDevice(), "192.168.1.9", {"192.168.1.9", "10.1.0.5"}, true);
  // The text keeps the record's key order. ip is the address passed second, localIps is the list
  // joined with commas, and isSend comes last from the final argument.
  EXPECT_EQ(text, R"({"id":"own-id","ip":"192.168.1.9","version":"2.1","port":7826,"https":true,)"
                  R"("fingerprint":"ABC123","alias":"Calm Fig","deviceModel":"Linux","deviceType":"desktop",)"
                  R"("download":false,"scanTime":0,"localIps":"192.168.1.9,10.1.0.5","isSend":true})");
  EXPECT_FALSE(QrPayload::isOffline(text));

  // No Wi-Fi, no addresses, server stopped: the offline form.
  Device stopped = ownDevice();
  stopped.alias = "-";
  stopped.port = -1;
  // An empty address and an empty list give an empty ip and an empty localIps.
  const auto offline = QrPayload::make(stopped, "", {}, false);
  EXPECT_NE(offline.find(R"("ip":"","version")"), std::string::npos) << offline;
  EXPECT_NE(offline.find(R"("localIps":"","isSend":false})"), std::string::npos) << offline;
  EXPECT_TRUE(QrPayload::isOffline(offline));
  // Empty, non-JSON and null text are not offline, and neither is an object holding only alias "-"
  // and port -1, so those two keys alone do not make a payload offline.
  for (const char* text : {"", "not json", "null", R"({"alias":"-","port":-1})"}) {
    EXPECT_FALSE(QrPayload::isOffline(text)) << text;
  }
}

TEST(QrPayloadTest, register_body_carries_the_wifi_address_or_the_own_address_and_the_scan_time) {
  // A non-empty address becomes ip and the third argument becomes scanTime. Keys keep insertion
  // order, from id to scanTime.
  const auto withWifi = QrPayload::registerBody(ownDevice(), "192.168.1.9", 1234);
  EXPECT_EQ(withWifi["ip"], "192.168.1.9");
  EXPECT_EQ(withWifi["scanTime"], 1234);
  EXPECT_EQ(withWifi.begin().key(), "id");
  EXPECT_EQ(std::prev(withWifi.end()).key(), "scanTime");
  // An empty address falls back to the own record's ip.
  EXPECT_EQ(QrPayload::registerBody(ownDevice(), "", 1)["ip"], "10.1.0.5");
}

TEST(ScanAddressTest, only_private_and_link_local_ipv4_literals_are_probed) {
  // Accepted: 10/8, 172.16 to 172.31, 192.168/16 and 169.254/16 dotted quads.
  for (const char* yes : {"10.0.0.1", "172.16.3.4", "172.31.255.1", "192.168.0.7", "169.254.10.2"}) {
    EXPECT_TRUE(isPairingProbeAddress(yes)) << yes;
  }
  // Rejected: loopback, public and just-outside-range addresses, the all-zero address, three or
  // five parts, a leading zero, a part over 255, host names, empty text, IPv6 and trailing
  // whitespace.
  for (const char* no : {"127.0.0.1", "8.8.8.8", "172.32.0.1", "192.169.0.1", "0.0.0.0", "10.0.0",
                         "10.0.0.1.2", "010.0.0.1", "10.0.0.256", "example.com", "", "::1", "10.0.0.1 "}) {
    EXPECT_FALSE(isPairingProbeAddress(no)) << no;
  }
}

// Answers the heartbeat of the listed addresses, and registrations with a fixed status.
class FakePeer final : public PairingPeer {
 public:
  // Records every probe as ip:port/scheme, then answers true only for addresses in alive.
  boost::asio::awaitable<bool> heartbeat(std::string ip, std::int64_t port, bool https) override {
    probes.push_back(ip + ":" + std::to_string(port) + (https ? "/https" : "/http"));
    co_return alive.contains(ip);
  }
  // Records the device and body before deciding, so a throwing registration still shows in
  // registered and bodies.
  boost::asio::awaitable<RegisterAnswer> registerAt(Device device, Json body) override {
    registered.push_back(device);
    bodies.push_back(body);
    // Thrown inside the coroutine, so the error reaches whoever awaits the registration.
    if (registerThrows) throw std::runtime_error("connection refused");
    co_return registerAnswer;
  }
  std::set<std::string> alive;
  // Status 200 by default, so registration succeeds unless a test replaces the answer.
  RegisterAnswer registerAnswer{.status = 200};
  bool registerThrows = false;
  std::vector<std::string> probes;
  std::vector<Device> registered;
  std::vector<Json> bodies;
};

class FakeNavigator final : public ScanNavigator {
 public:
  // Every call becomes one line, so a test compares the whole sequence of notices, questions, tab
  // switches and returns home.
  void notice(std::string key, int seconds) override { lines.push_back(key + " " + std::to_string(seconds)); }
  boost::asio::awaitable<bool> offerLink(std::string url) override {
    lines.push_back("ask " + url);
    co_return confirm;
  }
  // Tabs are recorded by their enum's integer value.
  void showTab(HomeTab tab) override { lines.push_back("tab " + std::to_string(static_cast<int>(tab))); }
  void backToHome() override { lines.push_back("home"); }
  // false by default, so offered links are declined.
  bool confirm = false;
  std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

std::string shower(const std::string& extra) {
  return R"({"id":"shower","ip":"192.168.5.5","version":"2.1","port":53001,"https":false,"fingerprint":"F",)"
         R"("alias":"Bob","deviceModel":null,"deviceType":"mobile","download":false,"scanTime":0)" +
         extra + "}";
}

class ScanResultProcessorTest : public ::testing::Test {
 protected:
  ScanResultProcessorTest() { loop.start(); }
  ~ScanResultProcessorTest() override { loop.stop(); }

  // Runs one detection on the loop and blocks the test thread until its outcome arrives.
  ScanOutcome scan(std::optional<std::string> text) {
    return runOn<ScanOutcome>(loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
      auto handling = processor.handleDetection(std::move(text));
      co_return co_await std::move(handling);
    });
  }

  CoreLoop loop;
  FakeClock clock;
  FakePeer peer;
  FakeNavigator navigator;
  std::vector<Device> nearby;
  std::vector<Device> chats;
  // The hooks record the devices passed to nearby registration and to the chat list. The empty
  // wifiIp makes registration bodies carry the own record's ip.
  ScanResultProcessor processor{
      ScanResultDeps{.peer = peer,
                     .clock = clock,
                     .navigator = navigator,
                     .ownDevice = ownDevice,
                     .wifiIp = [] { return std::string(); },
                     .registerNearby = [this](Device d) -> boost::asio::awaitable<void> {
                       nearby.push_back(d);
                       co_return;
                     },
                     .addChatDevice = [this](Device d) -> boost::asio::awaitable<void> {
                       chats.push_back(d);
                       co_return;
                     }}};
};

TEST_F(ScanResultProcessorTest, a_web_address_is_offered_to_the_person_and_nothing_is_probed_or_registered) {
  for (const char* url : {"https://example.com/x?a=1", "http://192.168.1.1/"}) {
    // A fresh processor per link with null registration hooks, since the link path reaches
    // neither.
    ScanResultProcessor fresh{
        ScanResultDeps{peer, clock, navigator, ownDevice, [] { return std::string(); }, nullptr, nullptr}};
    const auto outcome = runOn<ScanOutcome>(loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
      auto handling = fresh.handleDetection(std::string(url));
      co_return co_await std::move(handling);
    });
    EXPECT_EQ(outcome, ScanOutcome::link);
  }
  // Each link is asked about once and, declined by the fake, followed by a return home.
  EXPECT_EQ(navigator.lines,
            (Lines{"ask https://example.com/x?a=1", "home", "ask http://192.168.1.1/", "home"}));
  EXPECT_TRUE(peer.probes.empty());
  EXPECT_TRUE(peer.registered.empty());
}

TEST_F(ScanResultProcessorTest, texts_that_are_not_a_device_give_their_notice_and_close_the_page) {
  struct Case {
    std::optional<std::string> text;
    ScanOutcome outcome;
    std::string notice;
  };
  // Absent, non-JSON or non-object text is unreadable. An object without a usable ip gets the
  // network notice. A field of the wrong type is unreadable even when ip is present.
  const std::vector<Case> cases = {
      {std::nullopt, ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {"", ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {"hello there", ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {"null", ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {"[1,2]", ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {R"({"alias":"Bob"})", ScanOutcome::noAddress, "supplement.check_device_net 3"},
      {R"({"ip":null})", ScanOutcome::noAddress, "supplement.check_device_net 3"},
      {R"({"ip":"192.168.5.5","port":"many"})", ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {shower(R"(,"isSend":"yes")"), ScanOutcome::unreadable, "dialogs.qr.error 2"},
      {shower(R"(,"localIps":7)"), ScanOutcome::unreadable, "dialogs.qr.error 2"},
  };
  for (const auto& c : cases) {
    ScanResultProcessor fresh{
        ScanResultDeps{peer, clock, navigator, ownDevice, [] { return std::string(); }, nullptr, nullptr}};
    // navigator is shared across cases, so its lines are cleared before each one.
    navigator.lines.clear();
    const auto outcome = runOn<ScanOutcome>(loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
      auto handling = fresh.handleDetection(c.text);
      co_return co_await std::move(handling);
    });
    EXPECT_EQ(outcome, c.outcome) << c.text.value_or("<none>");
    EXPECT_EQ(navigator.lines, (Lines{c.notice, "home"})) << c.text.value_or("<none>");
  }
  EXPECT_TRUE(peer.probes.empty());
}

TEST_F(ScanResultProcessorTest, the_second_of_two_listed_addresses_answers_and_is_registered_with) {
  // Only the second listed address answers, so the first probe fails and the second succeeds.
  peer.alive = {"10.0.0.8"};
  EXPECT_EQ(scan(shower(R"(,"localIps":"192.168.5.5,10.0.0.8","isSend":true)")), ScanOutcome::paired);
  // Both probed in order, at the shower's own port and scheme.
  EXPECT_EQ(peer.probes, (Lines{"192.168.5.5:53001/http", "10.0.0.8:53001/http"}));
  ASSERT_EQ(peer.registered.size(), 1u);
  // The registered device takes the address that answered, not the payload's ip, and its scan time
  // is the fake clock's.
  EXPECT_EQ(peer.registered[0].ip, "10.0.0.8");
  EXPECT_EQ(peer.registered[0].alias, "Bob");
  EXPECT_EQ(peer.registered[0].scanTime, clock.nowMillis());
  ASSERT_EQ(nearby.size(), 1u);
  EXPECT_EQ(nearby[0].ip, "10.0.0.8");
  // The body is the own record with its own address and the same scan time.
  EXPECT_EQ(peer.bodies[0]["ip"], "10.1.0.5");
  EXPECT_EQ(peer.bodies[0]["scanTime"], clock.nowMillis());
  EXPECT_EQ(peer.bodies[0]["fingerprint"], "ABC123");
  // With isSend true, pairing ends on tab 1 and adds no chat.
  EXPECT_EQ(navigator.lines, (Lines{"tab 1", "home"}));
  EXPECT_TRUE(chats.empty());
}

TEST_F(ScanResultProcessorTest, pairing_ends_on_the_tab_the_shower_asked_for) {
  struct Case {
    std::string extra;
    Lines lines;
    std::size_t chats;
  };
  const std::vector<Case> cases = {
      {"", {"tab 1", "home"}, 0},                    // no "isSend": the shower sends
      {R"(,"isSend":null)", {"tab 1", "home"}, 0},   //
      {R"(,"isSend":false)", {"tab 2", "home"}, 1},  // from the message tab: chat with it
  };
  // The payload's own ip answers, and no case lists addresses.
  peer.alive = {"192.168.5.5"};
  // peer is shared, so probes accumulate over the three cases while navigator lines and chats are
  // reset per case.
  for (const auto& c : cases) {
    ScanResultProcessor fresh{ScanResultDeps{peer, clock, navigator, ownDevice, [] { return std::string(); },
                                             [](Device) -> boost::asio::awaitable<void> { co_return; },
                                             [this](Device d) -> boost::asio::awaitable<void> {
                                               chats.push_back(d);
                                               co_return;
                                             }}};
    navigator.lines.clear();
    chats.clear();
    const auto outcome = runOn<ScanOutcome>(loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
      auto handling = fresh.handleDetection(shower(c.extra));
      co_return co_await std::move(handling);
    });
    EXPECT_EQ(outcome, ScanOutcome::paired) << c.extra;
    EXPECT_EQ(navigator.lines, c.lines) << c.extra;
    EXPECT_EQ(chats.size(), c.chats) << c.extra;
  }
  // Without "localIps" the payload's own address was probed directly.
  EXPECT_EQ(peer.probes, (Lines(3, "192.168.5.5:53001/http")));
}

TEST_F(ScanResultProcessorTest, unsafe_listed_addresses_are_never_probed_and_at_most_eight_are) {
  std::string listed = "127.0.0.1,8.8.8.8,localhost";
  for (int i = 1; i <= 10; ++i) listed += ",10.0.0." + std::to_string(i);
  // The unsafe entries are skipped and only the first eight safe ones are probed. None is alive,
  // so the scan ends unreachable with the network notice.
  EXPECT_EQ(scan(shower(R"(,"localIps":")" + listed + R"(")")), ScanOutcome::unreachable);
  ASSERT_EQ(peer.probes.size(), ScanResultProcessor::maxProbedAddresses);
  EXPECT_EQ(peer.probes.front(), "10.0.0.1:53001/http");
  EXPECT_EQ(peer.probes.back(), "10.0.0.8:53001/http");
  EXPECT_EQ(navigator.lines, (Lines{"connection.net_error 3", "home"}));
  EXPECT_TRUE(peer.registered.empty());
  EXPECT_TRUE(nearby.empty());
}

TEST_F(ScanResultProcessorTest, a_registration_not_taken_gives_the_network_notice_and_a_refusal_says_so) {
  peer.alive = {"192.168.5.5"};
  // Status 412, a throwing registration and status 409 all end registerFailed with the network
  // notice. Only an answer marked refusedByPerson gives the refusal outcome and its notice.
  const struct {
    const char* name;
    RegisterAnswer answer;
    bool throws;
    ScanOutcome outcome;
    const char* notice;
  } cases[] = {
      {"not taken", {.status = 412}, false, ScanOutcome::registerFailed, "connection.net_error 3"},
      {"no answer", {}, true, ScanOutcome::registerFailed, "connection.net_error 3"},
      {"another device waits", {.status = 409}, false, ScanOutcome::registerFailed, "connection.net_error 3"},
      {"its person refused",
       {.status = 403, .refusedByPerson = true},
       false,
       ScanOutcome::refused,
       "pairing_confirm.refused 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScanResultProcessor fresh{ScanResultDeps{peer, clock, navigator, ownDevice, [] { return std::string(); },
                                             [](Device) -> boost::asio::awaitable<void> { co_return; },
                                             nullptr}};
    // The shared peer's answer is swapped per case. The payloads carry no isSend, so the null chat
    // hook is never reached.
    peer.registerAnswer = c.answer;
    peer.registerThrows = c.throws;
    navigator.lines.clear();
    const auto outcome = runOn<ScanOutcome>(loop, [&]() -> boost::asio::awaitable<ScanOutcome> {
      auto handling = fresh.handleDetection(shower(R"(,"localIps":"192.168.5.5")"));
      co_return co_await std::move(handling);
    });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(navigator.lines, (Lines{c.notice, "home"}));
  }
}

TEST_F(ScanResultProcessorTest, a_second_code_while_the_first_waits_is_ignored) {
  // The first detection waits in its link question; the second arrives meanwhile.
  class HeldNavigator final : public ScanNavigator {
   public:
    void notice(std::string, int) override {}
    boost::asio::awaitable<bool> offerLink(std::string) override {
      ++asked;
      boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor,
                                     std::chrono::milliseconds(50));
      co_await wait.async_wait(boost::asio::use_awaitable);
      co_return false;
    }
    void showTab(HomeTab) override {}
    void backToHome() override { ++home; }
    int asked = 0, home = 0;
  } held;
  ScanResultProcessor fresh{
      ScanResultDeps{peer, clock, held, ownDevice, [] { return std::string(); }, nullptr, nullptr}};
  const auto outcomes = runOn<std::pair<ScanOutcome, ScanOutcome>>(
      loop, [&]() -> boost::asio::awaitable<std::pair<ScanOutcome, ScanOutcome>> {
        std::promise<ScanOutcome> first;
        auto firstResult = first.get_future();
        // The first detection runs detached, and its outcome comes back through the promise.
        boost::asio::co_spawn(co_await boost::asio::this_coro::executor,
                              fresh.handleDetection(std::string("https://a.example/")),
                              [&first](std::exception_ptr, ScanOutcome o) { first.set_value(o); });
        // The second is awaited directly while the first is still held.
        auto second = fresh.handleDetection(std::string("https://b.example/"));
        const ScanOutcome secondOutcome = co_await std::move(second);
        // Checks the future between 5 ms timer waits, so the loop keeps running the held first
        // detection instead of being blocked in get().
        while (firstResult.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
          boost::asio::steady_timer tick(co_await boost::asio::this_coro::executor,
                                         std::chrono::milliseconds(5));
          co_await tick.async_wait(boost::asio::use_awaitable);
        }
        co_return std::make_pair(firstResult.get(), secondOutcome);
      });
  EXPECT_EQ(outcomes.first, ScanOutcome::link);
  EXPECT_EQ(outcomes.second, ScanOutcome::ignored);
  // One question and one return home: the ignored detection neither asks nor navigates.
  EXPECT_EQ(held.asked, 1);
  EXPECT_EQ(held.home, 1);
}

// The receiving side of the password code, with the connection to the peer answered by the test.
class PasswordCodeTest : public ::testing::Test {
 protected:
  // Builds the receive side on the loop with two addresses, the first of which is shown as the
  // code, and opens it before any test runs.
  PasswordCodeTest() {
    loop.start();
    vm = loop.callSync([&] {
      auto made = std::make_shared<PasswordCodeVm>(
          PasswordCodeVm::Side::receive, network, gate, bus, loop.executor(), loop.context().get_executor(),
          PasswordCodePorts{
              .connect = [this](std::string code) -> boost::asio::awaitable<CodePairingOutcome> {
                connects.push_back(code);
                // holdConnect keeps an attempt busy for 50 ms, so a second attempt can arrive
                // meanwhile.
                if (holdConnect) {
                  boost::asio::steady_timer wait(co_await boost::asio::this_coro::executor,
                                                 std::chrono::milliseconds(50));
                  co_await wait.async_wait(boost::asio::use_awaitable);
                }
                co_return connectAnswer;
              },
              .notice = [this](std::string key, int s) { notices.push_back(key + " " + std::to_string(s)); },
              .backToHome = [this] { ++home; },
              .attempted = [this] { ++attempts; }});
      made->open();
      return made;
    });
  }
  // Disposes and drops the view model on the loop before stopping the loop.
  ~PasswordCodeTest() override {
    loop.callSync([&] {
      vm->dispose();
      vm.reset();
    });
    loop.stop();
  }

  // Runs one whole attempt on the loop and waits until it finishes.
  void attempt(const std::string& typed) {
    runOn(loop, [&]() -> boost::asio::awaitable<void> {
      auto running = vm->runAttempt(typed);
      co_await std::move(running);
    }());
  }
  PasswordCodeState state() {
    // Copies the state on the loop, so the test never reads the loop's own state object.
    return loop.callSync([&] { return *vm->state(); });
  }

  CoreLoop loop;
  Notifier<NetworkState> network{NetworkState{{"192.168.1.20", "10.0.0.3"}, true}};
  PairingGate gate;
  EventBusUtil bus;
  std::shared_ptr<PasswordCodeVm> vm;
  CodePairingOutcome connectAnswer = CodePairingOutcome::paired;
  bool holdConnect = false;
  std::vector<std::string> connects;
  std::vector<std::string> notices;
  int home = 0;
  int attempts = 0;  // reported to the analytics
};

TEST_F(PasswordCodeTest, typed_codes_connect_or_are_refused_before_any_request) {
  // Codes for a peer address and for the own first address. The lower-case copy checks that letter
  // case does not matter.
  const std::string peer = IpCompressor::compressIp("192.168.1.77");
  std::string lower = peer;
  // Casting to unsigned char keeps tolower defined for bytes above 127.
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string own = IpCompressor::compressIp("192.168.1.20");
  constexpr auto paired = CodePairingOutcome::paired;
  constexpr auto failed = CodePairingOutcome::failed;
  struct Case {
    std::string typed;
    CodePairingOutcome answer;
    Lines connects;
    Lines notices;
    bool codeError;
    bool refused;
    int home;
  };
  const std::vector<Case> cases = {
      {"", paired, {}, {}, false, false, 0},                                         // nothing typed
      {own, paired, {}, {"supplement.can_not_input_mine_code 2"}, false, false, 0},  // own code
      {"A1O", paired, {}, {}, true, false, 0},                                       // not of the alphabet
      {peer, failed, {peer}, {}, true, false, 0},                                    // nobody answered
      {peer, CodePairingOutcome::refused, {peer}, {}, false, true, 0},  // its person refused this device
      {lower, paired, {lower}, {}, false, false, 1},                    // lower case works
  };
  for (const auto& c : cases) {
    connects.clear();
    notices.clear();
    home = 0;
    connectAnswer = c.answer;
    // codeError and refused persist between attempts, so both are cleared before each case.
    loop.callSync([&] {
      vm->update([](PasswordCodeState& s) {
        s.codeError = false;
        s.refused = false;
      });
    });
    attempt(c.typed);
    // Typed text reaches connect unchanged, lower case included. The empty, own and malformed
    // codes stop before any connect.
    EXPECT_EQ(connects, c.connects) << c.typed;
    EXPECT_EQ(notices, c.notices) << c.typed;
    EXPECT_EQ(state().codeError, c.codeError) << c.typed;
    EXPECT_EQ(state().refused, c.refused) << c.typed;
    EXPECT_FALSE(state().busy) << c.typed;
    EXPECT_EQ(home, c.home) << c.typed;
  }
  // Every attempt is reported, the empty field's too.
  EXPECT_EQ(attempts, static_cast<int>(cases.size()));
  // The failed attempt withdrew its expectation; the successful one left it for the peer's answer,
  // which this fake never sends.
  EXPECT_TRUE(loop.callSync([&] { return gate.consumePinRegister("192.168.1.77"); }));
  // The first call took the only expectation, so none is left for the second.
  EXPECT_FALSE(loop.callSync([&] { return gate.consumePinRegister("192.168.1.77"); }));
}

TEST_F(PasswordCodeTest, a_second_attempt_while_one_runs_is_ignored) {
  holdConnect = true;
  const std::string peer = IpCompressor::compressIp("192.168.1.77");
  runOn(loop, [&]() -> boost::asio::awaitable<void> {
    // attempt starts without being awaited, and the 10 ms tick lets it reach its held connect.
    vm->attempt(peer);
    // The first attempt has started and waits for its answer.
    boost::asio::steady_timer tick(co_await boost::asio::this_coro::executor, std::chrono::milliseconds(10));
    co_await tick.async_wait(boost::asio::use_awaitable);
    EXPECT_TRUE(vm->state()->busy);
    // The second attempt returns while the first is still busy.
    auto second = vm->runAttempt(peer);
    co_await std::move(second);
  }());
  // Waits up to about one second, 200 checks 5 ms apart, for the first attempt to finish.
  for (int i = 0; i < 200 && state().busy; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(connects, (Lines{peer}));
  EXPECT_EQ(home, 1);
  // Unlike the empty field in the test above, the ignored attempt is not reported.
  EXPECT_EQ(attempts, 1);
}

TEST_F(PasswordCodeTest, the_shown_code_follows_the_chosen_address) {
  // The code is the compressed form of the first address in the network state.
  EXPECT_EQ(state().code, IpCompressor::compressIp("192.168.1.20"));
  // A state with one address moves both code and currentIp to it. An empty list leaves an empty
  // code.
  loop.callSync([&] { network.setState(NetworkState{{"10.0.0.3"}, true}); });
  EXPECT_EQ(state().code, IpCompressor::compressIp("10.0.0.3"));
  EXPECT_EQ(state().currentIp, "10.0.0.3");
  loop.callSync([&] { network.setState(NetworkState{{}, true}); });
  EXPECT_EQ(state().code, "");
}

TEST(SendPasswordCodeTest, the_code_page_says_when_a_second_device_asked_while_one_waited) {
  CoreLoop loop;
  loop.start();
  Notifier<NetworkState> network{NetworkState{{"192.168.1.20"}, true}};
  PairingGate gate;
  EventBusUtil bus;
  auto page = loop.callSync([&] {
    // The send side gets empty ports, and this test only drives it through the bus.
    auto made =
        std::make_shared<PasswordCodeVm>(PasswordCodeVm::Side::send, network, gate, bus, loop.executor(),
                                         loop.context().get_executor(), PasswordCodePorts{});
    made->open();
    return made;
  });
  EXPECT_EQ(loop.callSync([&] { return page->state()->secondDevice; }), "");
  // Fired from the test thread. The page updates secondDevice later, so the check polls with
  // waitUntil.
  bus.fire({events::pairingRefusedWhileWaiting, std::any(std::string("192.168.1.66"))});
  EXPECT_TRUE(waitUntil(
      [&] { return loop.callSync([&] { return page->state()->secondDevice; }) == "192.168.1.66"; }));
  loop.callSync([&] {
    page->dispose();
    page.reset();
  });
  loop.stop();
}

}  // namespace
}  // namespace kestrow
