/*
 * Tests the web share page view model against a fake server and a manual timer, taking it through
 * start, failed start, pin and QR data, incoming requests, foreground heartbeats, back navigation
 * and disposal. ManualScheduler holds every delayed task the view model schedules and runs it only
 * when a test advances the FakeClock, so delays can be checked to the millisecond.
 * FakeWebShareServer logs each call as a string in `calls` and publishes a new ServerState through
 * its own notifier after each change. The view model observes that notifier, so each test checks
 * both the order of calls and the page state built from them. Heartbeat coroutines run only when a
 * test drives the io_context with run and then restart.
 */
#include "core/features/webshare/web_share_page_vm.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <map>

#include "core/net/server/web_send_response_channel.h"

namespace kestrow {
namespace {

using namespace std::chrono_literals;

// Runs scheduled tasks when the fake clock passes their time.
class ManualScheduler {
 public:
  explicit ManualScheduler(FakeClock& clock) : _clock(clock) {}

  // The returned callable files each task under its due time, now plus delay. It captures this, so
  // the ManualScheduler must outlive every holder of the scheduler.
  Scheduler scheduler() {
    return [this](std::chrono::milliseconds delay, Task task) {
      _tasks.emplace(_clock.steadyNow() + delay, std::move(task));
    };
  }
  void advance(std::chrono::milliseconds by) {
    const auto until = _clock.steadyNow() + by;
    // The loop reads the earliest entry again on each pass. A task that schedules another task due
    // within the window therefore sees it run in the same advance call.
    while (!_tasks.empty() && _tasks.begin()->first <= until) {
      auto [when, task] = std::move(*_tasks.begin());
      // The entry is erased before the task runs, so the task can add entries to the map without
      // running twice or invalidating the iterator.
      _tasks.erase(_tasks.begin());
      // Each task sees the clock set to its own due time, not to the end of the window.
      _clock.advance(when - _clock.steadyNow());
      task();
    }
    // The clock moves to the end of the window even when nothing was due. advance(499ms) followed
    // by advance(1ms) therefore lands exactly on the 500 ms mark.
    _clock.advance(until - _clock.steadyNow());
  }
  std::size_t pending() const { return _tasks.size(); }

 private:
  FakeClock& _clock;
  // A multimap keeps tasks with equal due times in insertion order, so tasks scheduled for the
  // same instant run in the order they were scheduled.
  std::multimap<std::chrono::steady_clock::time_point, Task> _tasks;
};

// The server as the page sees it: records the calls and keeps a state like the real one.
class FakeWebShareServer final : public WebShareServer {
 public:
  explicit FakeWebShareServer(Notifier<SettingsState>& settings) : _settings(settings) {}

  Notifier<std::optional<ServerState>>& serverState() override { return state; }
  void restartServer(const std::string& alias, bool https, std::int64_t port) override {
    // The call is logged before the possible throw, so a failed restart still shows in calls.
    calls.push_back(std::string("restart ") + alias + (https ? " https " : " http ") + std::to_string(port));
    // The page is expected to show this message as its error text.
    if (failRestart) throw std::runtime_error("Address already in use");
    ServerState next;
    next.alias = alias;
    next.https = https;
    next.port = port;
    // The published state holds only alias, https and port, with no web send state. Any earlier
    // sessions, pin or auto accept are dropped.
    state.setState(std::optional<ServerState>(next));
  }
  // Takes https and port from the settings notifier and sets no alias.
  void restartServerFromSettings() override {
    calls.push_back("restartFromSettings");
    ServerState next;
    next.https = _settings.state()->https;
    next.port = _settings.state()->port;
    state.setState(std::optional<ServerState>(next));
  }
  void initializeWebSend(const std::vector<CrossFile>& files) override {
    calls.push_back("initializeWebSend " + std::to_string(files.size()));
    // The create flag builds the web send state from nothing, so the pin and sessions reset and
    // auto accept takes the settings' share-via-link default. The view model must restore pin and
    // auto accept itself, which the heartbeat test checks through the calls that follow.
    change(
        [&](WebSendState& share) {
          share = WebSendState{};
          share.autoAccept = _settings.state()->shareViaLinkAutoAccept;
        },
        true);
  }
  void setWebSendAutoAccept(bool on) override {
    calls.push_back(std::string("autoAccept ") + (on ? "on" : "off"));
    change([&](WebSendState& share) { share.autoAccept = on; });
  }
  void setWebSendPin(std::optional<std::string> pin) override {
    // A cleared pin logs as "pin none".
    calls.push_back("pin " + pin.value_or("none"));
    change([&](WebSendState& share) { share.pin = pin; });
  }
  // Accept and decline only log the call; the sessions stay as they are.
  void acceptWebSendRequest(const std::string& id) override { calls.push_back("accept " + id); }
  void declineWebSendRequest(const std::string& id) override { calls.push_back("decline " + id); }
  // Logs the probe and answers with heartbeatAnswer. The body runs only once the test runs the
  // io_context.
  boost::asio::awaitable<bool> checkServerState(bool https) override {
    calls.push_back(std::string("heartbeat ") + (https ? "https" : "http"));
    co_return heartbeatAnswer;
  }

  // Sessions are keyed by ip, so adding the same ip again replaces the session. Only a waiting
  // session gets a response channel, and the test's transferInProgress and pendingRequests checks
  // rest on that difference.
  void addSession(const std::string& ip, const std::string& deviceInfo, bool waiting) {
    change([&](WebSendState& share) {
      share.sessions.insertOrAssign(
          ip,
          WebSendSession{ip, waiting ? std::make_shared<WebSendResponseChannel>() : nullptr, ip, deviceInfo});
    });
  }

  Notifier<std::optional<ServerState>> state{std::nullopt};
  std::vector<std::string> calls;
  bool failRestart = false;
  bool heartbeatAnswer = true;

 private:
  // Copies, edits and publishes the state. Nothing changes when no server state exists, or when
  // web send is not initialised and create is false. Publishing a fresh ServerState is what lets
  // the view model see the change.
  void change(const std::function<void(WebSendState&)>& fn, bool create = false) {
    if (!*state.state()) return;
    ServerState next = **state.state();
    if (!next.webSendState && !create) return;
    if (!next.webSendState) next.webSendState.emplace();
    fn(*next.webSendState);
    state.setState(std::optional<ServerState>(std::move(next)));
  }

  Notifier<SettingsState>& _settings;
};

class WebSharePageVmTest : public ::testing::Test {
 protected:
  // The settings ask for https on port 7826, and the network offers two addresses.
  WebSharePageVmTest() {
    SettingsState initial;
    initial.alias = "Quiet Fox";
    initial.port = 7826;
    initial.https = true;
    settings.setState(initial);
    network.setState(NetworkState{{"192.168.1.20", "10.0.0.5"}, true});
  }

  std::shared_ptr<WebSharePageVm> makeVm(std::size_t files = 2) {
    std::vector<CrossFile> items(files);
    return std::make_shared<WebSharePageVm>(
        WebSharePageDeps{server, settings, network, context.get_executor(), timers.scheduler(),
                         [](const std::string& ip) { return ip == "192.168.1.20"; }},
        items);
  }
  const WebSharePageState& stateOf(const std::shared_ptr<WebSharePageVm>& vm) { return *vm->state(); }

  // Declaration order matters: timers holds a reference to clock and server to settings, so each
  // must be built after what it refers to.
  FakeClock clock;
  ManualScheduler timers{clock};
  boost::asio::io_context context;
  Notifier<SettingsState> settings;
  Notifier<NetworkState> network;
  FakeWebShareServer server{settings};
};

// Settings ask for https, yet the restart call logged is http.
TEST_F(WebSharePageVmTest, the_start_restarts_without_tls_after_half_a_second_and_shares_the_files) {
  auto vm = makeVm();
  vm->start();
  EXPECT_EQ(stateOf(vm).phase, WebSharePhase::initializing);
  timers.advance(499ms);
  EXPECT_TRUE(server.calls.empty());
  timers.advance(1ms);
  // At the 500 ms mark the view model restarts the server, initialises web send with the 2 files
  // and clears the pin, in that order.
  EXPECT_EQ(server.calls,
            (std::vector<std::string>{"restart Quiet Fox http 7826", "initializeWebSend 2", "pin none"}));
  const auto& state = stateOf(vm);
  EXPECT_EQ(state.phase, WebSharePhase::running);
  ASSERT_EQ(state.addresses.size(), 2u);
  EXPECT_EQ(state.addresses[0].url, "http://192.168.1.20:7826");
  EXPECT_TRUE(state.addresses[0].wifi);
  EXPECT_EQ(state.addresses[1].url, "http://10.0.0.5:7826");
  EXPECT_FALSE(state.addresses[1].wifi);

  // The cards follow the address list.
  network.setState(NetworkState{{"10.0.0.5"}, true});
  ASSERT_EQ(stateOf(vm).addresses.size(), 1u);
  EXPECT_EQ(stateOf(vm).addresses[0].ip, "10.0.0.5");
}

TEST_F(WebSharePageVmTest, a_failed_start_shows_the_error_text) {
  server.failRestart = true;
  auto vm = makeVm();
  vm->start();
  timers.advance(500ms);
  EXPECT_EQ(stateOf(vm).phase, WebSharePhase::error);
  EXPECT_EQ(stateOf(vm).errorText, "Address already in use");
}

TEST_F(WebSharePageVmTest, the_qr_data_carries_the_percent_encoded_pin_and_the_shown_address_does_not) {
  // Without a pin the QR data is the bare address. With one it appends "/?pin=" and the
  // form-encoded pin: space becomes "+", "&" becomes %26, "/" becomes %2F and é becomes its two
  // UTF-8 bytes %C3%A9.
  EXPECT_EQ(WebSharePageVm::qrData("http://10.0.0.5:7826", std::nullopt), "http://10.0.0.5:7826");
  EXPECT_EQ(WebSharePageVm::qrData("http://10.0.0.5:7826", std::string("1 2&3/é")),
            "http://10.0.0.5:7826/?pin=1+2%263%2F%C3%A9");
  auto vm = makeVm();
  vm->start();
  timers.advance(500ms);
  // A pin set on the server changes only qrData, not the shown url.
  server.setWebSendPin(std::string("12&4"));
  EXPECT_EQ(stateOf(vm).addresses[1].url, "http://10.0.0.5:7826");
  EXPECT_EQ(stateOf(vm).addresses[1].qrData, "http://10.0.0.5:7826/?pin=12%264");
}

TEST_F(WebSharePageVmTest, requests_are_listed_with_their_state_and_device_picture) {
  auto vm = makeVm();
  vm->start();
  timers.advance(500ms);
  EXPECT_FALSE(stateOf(vm).transferInProgress) << "no browser asked yet: nothing to interrupt";
  server.addSession("10.0.0.7", "Safari (iOS)", true);
  // One waiting session is enough to count as a transfer in progress.
  EXPECT_TRUE(stateOf(vm).transferInProgress);
  server.addSession("10.0.0.8", "Chrome (macOS)", false);
  server.addSession("10.0.0.9", "Unknown", false);
  const auto& requests = stateOf(vm).requests;
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].waiting);
  EXPECT_EQ(requests[0].devicePicture, "ios");
  EXPECT_FALSE(requests[1].waiting);
  EXPECT_EQ(requests[1].devicePicture, "mac");
  // Device info with no known platform gets no picture.
  EXPECT_EQ(requests[2].devicePicture, std::nullopt);
  // Only the first of the three sessions waits.
  EXPECT_EQ(stateOf(vm).pendingRequests, 1);
  EXPECT_EQ(WebSharePageVm::devicePicture("Edge (Windows)"), "windows");
  EXPECT_EQ(WebSharePageVm::devicePicture("Chrome (Android)"), "android");

  vm->accept("10.0.0.7");
  vm->decline("10.0.0.9");
  // The share started with auto accept off, so toggling sends "on", and the page state follows the
  // server's published value.
  vm->toggleAutoAccept();
  EXPECT_EQ(server.calls.back(), "autoAccept on");
  EXPECT_TRUE(stateOf(vm).autoAccept);
  EXPECT_NE(std::find(server.calls.begin(), server.calls.end(), "accept 10.0.0.7"), server.calls.end());
  EXPECT_NE(std::find(server.calls.begin(), server.calls.end(), "decline 10.0.0.9"), server.calls.end());
}

// A healthy heartbeat only probes. A failed one restarts the whole share after the same 500 ms
// delay and then restores the pin and auto accept.
TEST_F(WebSharePageVmTest, a_failed_foreground_heartbeat_starts_again_and_keeps_pin_and_auto_accept) {
  auto vm = makeVm();
  vm->start();
  timers.advance(500ms);
  server.setWebSendPin(std::string("2580"));
  server.setWebSendAutoAccept(true);
  server.addSession("10.0.0.7", "Chrome (Linux)", false);

  server.heartbeatAnswer = true;
  vm->onLifecycle(AppLifecycleState::resumed);
  // run drains the heartbeat coroutine, and restart lets the io_context run again for the next
  // resume.
  context.run();
  context.restart();
  EXPECT_EQ(server.calls.back(), "heartbeat http");
  EXPECT_EQ(stateOf(vm).phase, WebSharePhase::running);

  server.heartbeatAnswer = false;
  server.calls.clear();
  vm->onLifecycle(AppLifecycleState::resumed);
  context.run();
  context.restart();
  // The phase drops to initializing as soon as the heartbeat fails, before the delayed restart
  // runs.
  EXPECT_EQ(stateOf(vm).phase, WebSharePhase::initializing);
  timers.advance(500ms);
  EXPECT_EQ(server.calls, (std::vector<std::string>{"heartbeat http", "restart Quiet Fox http 7826",
                                                    "initializeWebSend 2", "autoAccept on", "pin 2580"}));
  EXPECT_EQ(stateOf(vm).phase, WebSharePhase::running);
  EXPECT_TRUE(stateOf(vm).autoAccept);
  EXPECT_EQ(stateOf(vm).pin, "2580");
  EXPECT_TRUE(stateOf(vm).requests.empty());  // the sessions do not survive
}

// Back sets the stopping phase, restores the server from settings after 250 ms and calls the leave
// callback 250 ms after that. dispose then restarts with TLS.
TEST_F(WebSharePageVmTest, back_navigation_restores_the_server_twice_and_then_leaves) {
  auto vm = makeVm();
  vm->start();
  timers.advance(500ms);
  server.calls.clear();
  bool left = false;
  vm->back([&] { left = true; });
  EXPECT_EQ(stateOf(vm).phase, WebSharePhase::stopping);
  timers.advance(249ms);
  EXPECT_TRUE(server.calls.empty());
  timers.advance(1ms);
  EXPECT_EQ(server.calls, (std::vector<std::string>{"restartFromSettings"}));
  EXPECT_FALSE(left);
  timers.advance(250ms);
  EXPECT_TRUE(left);
  vm->dispose();
  // Then with TLS, whatever the settings say.
  EXPECT_EQ(server.calls, (std::vector<std::string>{"restartFromSettings", "restart Quiet Fox https 7826"}));
  // The restart at disposal leaves no web send state behind.
  EXPECT_FALSE(server.state.state()->value().webSendState);
}

TEST_F(WebSharePageVmTest, leaving_while_the_start_waits_cancels_it_so_no_share_outlives_the_page) {
  auto vm = makeVm();
  vm->start();
  timers.advance(200ms);
  // Disposing at 200 ms cancels the start still waiting for its 500 ms, so the later advance of 1s
  // runs nothing.
  vm->dispose();
  timers.advance(1s);
  // The disposal's restart only: the start that was still waiting never shared anything.
  EXPECT_EQ(server.calls, (std::vector<std::string>{"restart Quiet Fox https 7826"}));
  EXPECT_FALSE(server.state.state()->value().webSendState);

  // A heartbeat that answers after the page went away does nothing either.
  auto other = makeVm();
  other->start();
  timers.advance(500ms);
  server.heartbeatAnswer = false;
  other->onLifecycle(AppLifecycleState::resumed);
  // dispose comes before the io_context runs the heartbeat. The heartbeat is still logged, but its
  // false answer must schedule no restart.
  other->dispose();
  // Clearing here drops dispose's own restart call, leaving only what the late heartbeat does.
  server.calls.clear();
  context.run();
  timers.advance(1s);
  EXPECT_EQ(server.calls, (std::vector<std::string>{"heartbeat http"}));
}

}  // namespace
}  // namespace kestrow
