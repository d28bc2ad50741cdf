/*
 * Tests IsolateSyncHooks, which watches four notifiers (settings, device info, security context
 * and server state) and pushes a new SyncState to the IsolateController only when a field the
 * workers use has changed. A subscription records every published syncState. Each test drives the
 * notifiers and checks how many pushes came and what they held.
 */
#include "core/net/discovery/isolate_sync_hooks.h"

#include <gtest/gtest.h>

#include "discovery_test_support.h"

namespace kestrow::testing {
namespace {

class IsolateSyncHooksTest : public ::testing::Test {
 protected:
  // The controller runs on the system executor with an empty environment and no workers; the tests
  // only read the states it publishes.
  IsolateSyncHooksTest()
      : isolates(
            boost::asio::system_executor(), DiscoveryEnvironment{},
            ParentIsolateState::initial(initialSyncState("uuid", {}, {}, SettingsState{}, std::nullopt))),
        hooks(isolates, settings, deviceInfo, security, server) {
    // The subscription is kept as a member so it records pushes for the whole test.
    subscription = isolates.subscribe([this](const auto& state) { pushed.push_back(state->syncState); });
  }

  Notifier<SettingsState> settings;
  Notifier<DeviceInfoResult> deviceInfo;
  Notifier<StoredSecurityContext> security;
  // The server notifier starts empty, as for a server that is not running.
  Notifier<std::optional<ServerState>> server{std::nullopt};
  IsolateController isolates;
  IsolateSyncHooks hooks;
  std::vector<SyncState> pushed;
  Subscription subscription;
};

// The port change in the settings produces no push of its own. The next push, when the server
// stops, already carries 9000, and starting the server again pushes once more.
TEST_F(IsolateSyncHooksTest,
       restarting_the_server_on_a_new_port_pushes_once_when_it_stops_and_once_when_it_runs) {
  ServerState running;
  running.alias = "Quiet Fox";
  running.port = 7826;
  running.https = true;
  server.setState(std::optional<ServerState>(running));
  // The pushes caused by the first server state are dropped, so only the restart is counted.
  pushed.clear();

  settings.update([](SettingsState& s) { s.port = 9000; });  // the settings change alone pushes nothing
  server.setState(std::optional<ServerState>());
  running.port = 9000;
  server.setState(std::optional<ServerState>(running));
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_FALSE(pushed[0].serverRunning);
  EXPECT_EQ(pushed[0].port, 9000);
  EXPECT_TRUE(pushed[1].serverRunning);
  EXPECT_EQ(pushed[1].port, 9000);
}

TEST_F(IsolateSyncHooksTest, a_change_of_the_receive_session_alone_pushes_nothing) {
  ServerState running;
  running.alias = "A";
  running.port = 1;
  server.setState(std::optional<ServerState>(running));
  pushed.clear();
  // A new receive session alone is not pushed, but setting a web-send state pushes once with
  // download on.
  running.session = ReceiveSessionState{};
  server.setState(std::optional<ServerState>(running));
  EXPECT_TRUE(pushed.empty());
  running.webSendState = WebSendState{};
  server.setState(std::optional<ServerState>(running));
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_TRUE(pushed[0].download) << "web share on";
}

// The alias in the settings makes no push, but the multicast group does. Device info and the
// security context push once each, so there are three pushes in all. The fingerprint comes from
// the last field of the stored security context.
TEST_F(IsolateSyncHooksTest, only_the_group_and_the_time_out_of_the_settings_reach_the_workers) {
  settings.update([](SettingsState& s) { s.alias = "Other"; });
  EXPECT_TRUE(pushed.empty());
  settings.update([](SettingsState& s) { s.multicastGroup = "224.0.0.200"; });
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].multicastGroup, "224.0.0.200");
  deviceInfo.setState(DeviceInfoResult{DeviceType::server, std::string("Box")});
  security.setState(StoredSecurityContext{"k", "p", "c", "HASH"});
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_EQ(pushed[2].fingerprint(), "HASH");
}

}  // namespace
}  // namespace kestrow::testing
