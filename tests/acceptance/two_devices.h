#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kestrow_window.h"
#include "support/namespace_pair.h"
#include "support/temp_dir.h"

namespace kestrow::acceptance {

// The rail of the home page, top to bottom.
enum class Rail { receive = 0, send = 1, chat = 2, history = 3 };

// Two people, each with Kestrow on a device of their own: Alice's and Bob's programs run in two
// network namespaces joined by one cable (a veth pair), and find each other as they would on a LAN.
class TwoDevices : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts both programs; Alice's with `aliceArguments` (files opened with the program).
  void start(const std::vector<std::string>& aliceArguments = {}, Json bobPreferences = Json::object());
  // Starts Alice's program only.
  void startAlice(const std::vector<std::string>& arguments = {});
  // Opens the settings and clicks the control, scrolled into the window first.
  void clickInSettings(KestrowWindow& window, const std::string& control);
  // Chooses the language of that name on the language page and comes back to the home page.
  void chooseLanguage(KestrowWindow& window, const std::string& name);

  void openRail(KestrowWindow& window, Rail rail);
  // On Alice's send tab: waits for Bob's tile and clicks it.
  void sendToBob();
  // The names the history tab lists, top to bottom (what was received: no screen shows what was sent).
  std::vector<std::string> history(KestrowWindow& window);
  // The names in the send history of the program's preference file, newest first.
  std::vector<std::string> sendHistoryOnDisk(KestrowWindow& window);
  // What Alice's send page ends with: the status texts it showed while open ("" while none).
  std::vector<std::string> senderStatusesUntilClosed();

  testing::TempDir outbox{"kestrow-outbox"};
  std::unique_ptr<testing::NamespacePair> cable;
  std::unique_ptr<KestrowWindow> alice, bob;
};

std::string pattern(std::size_t size, unsigned seed);

}  // namespace kestrow::acceptance
