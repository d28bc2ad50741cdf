#include "core/features/chat/get_ip_controller.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

namespace kestrow {
namespace {

// Which local address the screens use as the list of the machine's addresses changes.
TEST(GetIpControllerTest, the_chosen_address_stays_while_listed_and_follows_the_list_otherwise) {
  boost::asio::io_context context;
  Notifier<SettingsState> settings;
  // No discovery workers yet: a refresh has nothing to refresh.
  auto controller = std::make_shared<GetIpController>(
      GetIpDeps{.executor = context.get_executor(),
                .nearby = [] { return static_cast<NearbyDevicesService*>(nullptr); },
                .settings = settings,
                .clients = [] { return std::shared_ptr<const HttpClientCollection>(); },
                .ownFingerprint = [] { return std::string(); }});
  const struct {
    std::vector<std::string> listed;
    std::string chosen;
  } steps[] = {
      {{"192.168.1.5", "10.0.0.7"}, "192.168.1.5"},  // none chosen yet: the first
      {{"10.0.0.7", "192.168.1.5"}, "192.168.1.5"},  // still listed: kept, whatever its place
      {{"10.0.0.7"}, "10.0.0.7"},                    // gone: the first of the rest
      {{}, ""},                                      // no address at all
      {{"172.16.0.2"}, "172.16.0.2"},
  };
  for (const auto& step : steps) {
    controller->updateCurrentIp(step.listed);
    context.run();
    context.restart();
    EXPECT_EQ(controller->state()->currentIp, step.chosen) << step.listed.size();
  }
  controller->updateWifiIp("192.168.1.5");
  EXPECT_EQ(controller->state()->wifiIp, "192.168.1.5");
  EXPECT_EQ(controller->state()->currentIp, "172.16.0.2");
}

}  // namespace
}  // namespace kestrow
