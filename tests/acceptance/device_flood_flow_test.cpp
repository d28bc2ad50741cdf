// A host on the LAN announces 1,500 devices that do not exist while Alice has her send tab open: her
// window keeps answering, Bob stays on it, the names are bounded, and the log keeps its start.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/announcement_flood.h"
#include "support/temp_dir.h"
#include "two_devices.h"

namespace kestrow::acceptance {
namespace {

using namespace std::chrono_literals;
using testing::AnnouncementFlood;

std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST_F(TwoDevices, a_flood_of_announced_devices_leaves_the_send_tab_responsive_and_bob_on_it) {
  const AnnouncementFlood::Options flood{.netns = cable->b,
                                         .interfaceAddress = "198.18.9.2",
                                         .devices = 1500,
                                         .perSecond = 2000,
                                         .aliasBytes = 16 * 1024};
  ASSERT_TRUE(AnnouncementFlood::acceptFrom(cable->a));
  ASSERT_TRUE(AnnouncementFlood::prepare(flood)) << "the flooding host's addresses could not be added";
  start();
  openRail(*alice, Rail::send);
  ASSERT_TRUE(alice->waitFor("deviceTile0/deviceName", "Bob", 30s)) << alice->shownNames();
  // Alice scans: Bob answers over TCP, which no forged datagram can, and keeps his place in a flood.
  // The scan first forgets the list and asks the devices it knew again: Bob is back at once.
  alice->click("scanButton");
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(alice->waitFor("deviceTile0/deviceName", "Bob", 30s)) << alice->shownNames();
  const std::string startOfLog = firstLine(alice->log());
  ASSERT_FALSE(startOfLog.empty());

  int sent = 0;
  std::thread flooding([&] { sent = AnnouncementFlood::send(flood); });
  // Well into the flood, a click opens the menu as quickly as a person expects.
  std::this_thread::sleep_for(300ms);
  const auto clicked = std::chrono::steady_clock::now();
  alice->click("moreButton");
  const bool opened = alice->waitFor("qrCodeItem", "", 5s);
  const auto answered = std::chrono::steady_clock::now() - clicked;
  flooding.join();
  ASSERT_EQ(sent, flood.devices);
  EXPECT_TRUE(opened) << alice->shownNames();
  EXPECT_LT(answered, 2s) << "the click was answered after "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count() << " ms";
  alice->key("Escape");

  // The flood's devices are listed with bounded names (as many as the receive buffer let through:
  // 16 KB datagrams at this rate overflow it), never more than the list holds, and Bob is still
  // first with his own name.
  EXPECT_TRUE(alice->waitFor("deviceTile1/deviceName", "Flood ...", 30s))
      << alice->text("deviceTile1/deviceName");
  EXPECT_FALSE(alice->find("deviceTile1024").found);
  EXPECT_EQ(alice->text("deviceTile0/deviceName"), "Bob");
  alice->shot("flooded");

  // The log summarised the flood instead of writing a line per datagram: it kept its start.
  EXPECT_EQ(firstLine(alice->log()), startOfLog);
  EXPECT_LT(fs::file_size(alice->log()), 2u * 1024 * 1024);
}

}  // namespace
}  // namespace kestrow::acceptance
