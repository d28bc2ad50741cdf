/*
 * Runs two copies of the program, Alice's in one network namespace and Bob's in the other, over
 * the namespace pair that SetUp makes. The helpers then drive the windows by clicks, keys and
 * timed waits. They open settings, choose a language, switch rails, send to Bob, and read history
 * from the screen and from the preference file. TearDown, after a failure, takes pictures and
 * prints each program's output tail before destroying both windows.
 */
#include "two_devices.h"
#include "support/byte_pattern.h"

#include <chrono>

namespace kestrow::acceptance {

using namespace std::chrono_literals;

std::string pattern(std::size_t size, unsigned seed) {
  return testing::bytePattern(size, seed);
}

void TwoDevices::SetUp() {
  // Clears earlier pictures so the folder holds only this test's screenshots; a missing folder is
  // no error.
  fs::remove_all(screenshotFolder());
  // Addresses of the benchmarking range (198.18.0.0/15), which exists only inside the two namespaces.
  cable = std::make_unique<testing::NamespacePair>("w", "198.18.9.1", "198.18.9.2");
  // A failed ASSERT in SetUp keeps the test body from running.
  ASSERT_TRUE(cable->ok)
      << "the two namespaces could not be made (the test runs as root in its own namespace)";
}

void TwoDevices::TearDown() {
  // A failed step leaves the screens as they were for the pictures.
  if (HasFailure()) {
    // Either pointer may be null: a test may start only Alice, or fail before start.
    for (auto* window : {alice.get(), bob.get()}) {
      if (!window) continue;
      try {
        window->shot("failure");
        std::printf("%s shows:%s\n", window->name().c_str(), window->shownNames().c_str());
      } catch (const std::exception&) {
        // Gone already: its output tells why.
      }
      const auto output = testing::readFile(window->home() / "output.txt");
      // Keeps the last 6000 characters; a 10000-character output prints characters 4000 to 9999.
      const auto tail = output.size() > 6000 ? output.substr(output.size() - 6000) : output;
      std::printf("%s's output (its end):\n%s\n", window->name().c_str(), tail.c_str());
    }
  }
  alice.reset();
  bob.reset();
}

// Bob's window object is made first, but Alice's program starts before Bob's.
void TwoDevices::start(const std::vector<std::string>& aliceArguments, Json bobPreferences) {
  bob = std::make_unique<KestrowWindow>(
      KestrowWindow::Options{.name = "Bob", .netns = cable->b, .preferences = std::move(bobPreferences)});
  startAlice(aliceArguments);
  bob->start();
  bob->shot("started");
}

void TwoDevices::startAlice(const std::vector<std::string>& arguments) {
  alice = std::make_unique<KestrowWindow>(
      KestrowWindow::Options{.name = "Alice", .netns = cable->a, .arguments = arguments});
  alice->start();
  alice->shot("started");
}

void TwoDevices::clickInSettings(KestrowWindow& window, const std::string& control) {
  // The settings button is clicked only when the list isn't already shown.
  if (!window.shows("settingsList")) window.click("settingsButton");
  ASSERT_TRUE(window.waitFor("settingsList")) << window.shownNames();
  window.reveal("settingsList", control);
  window.click(control);
}

void TwoDevices::chooseLanguage(KestrowWindow& window, const std::string& name) {
  clickInSettings(window, "languageRow");
  ASSERT_TRUE(window.waitFor("languageList")) << window.shownNames();
  std::string row;
  // Checks at most rows 0 to 11 and stops at the first match; with no match the row stays empty
  // and the assert fails.
  for (int i = 0; i < 12 && row.empty(); ++i)
    if (window.text("languageRow" + std::to_string(i) + "/languageName") == name)
      row = "languageRow" + std::to_string(i);
  ASSERT_FALSE(row.empty()) << window.shownNames();
  window.click(row);
  // Back through the language page and the settings.
  window.key("Escape");
  window.click("backButton");
}

void TwoDevices::openRail(KestrowWindow& window, Rail rail) {
  // The rail's enum value is the item's index: Rail::history gives "railItem3".
  window.click("railItem" + std::to_string(static_cast<int>(rail)));
}

void TwoDevices::sendToBob() {
  openRail(*alice, Rail::send);
  std::string tile;
  const bool found = alice->waitUntil(
      [&] {
        for (int i = 0; i < 8; ++i) {
          const auto name = "deviceTile" + std::to_string(i);
          // A tile counts only if it is named Bob and shown; `tile` is captured by reference so
          // the click uses it.
          if (alice->text(name + "/deviceName") == "Bob" && alice->shows(name)) {
            tile = name;
            return true;
          }
        }
        return false;
      },
      30s);
  ASSERT_TRUE(found) << "Alice never saw Bob's device";
  alice->shot("bob-found");
  alice->click(tile);
}

std::vector<std::string> TwoDevices::history(KestrowWindow& window) {
  openRail(window, Rail::history);
  std::vector<std::string> names;
  // The wait's result is ignored: on timeout the rows present are read anyway.
  window.waitUntil([&] { return window.shows("historyList") || window.shows("emptyHistory"); }, 10s);
  // Stops at the first missing index, so only rows numbered without a gap from 0 are returned.
  for (int i = 0;; ++i) {
    const auto row = window.find("historyRow" + std::to_string(i) + "/fileName");
    if (!row.found) break;
    names.push_back(row.text);
  }
  window.shot("history");
  return names;
}

std::vector<std::string> TwoDevices::sendHistoryOnDisk(KestrowWindow& window) {
  std::vector<std::string> names;
  // The histories are written behind, in bursts.
  window.waitUntil(
      [&] {
        // Cleared on every poll so a retry doesn't add names twice.
        names.clear();
        // Parsing without exceptions turns a partly written file into a value that is_object
        // rejects, so the poll retries.
        const auto file = Json::parse(
            testing::readFile(window.home() / ".config" / "kestrow" / "preferences.json"), nullptr, false);
        if (!file.is_object() || !file.contains("kestrow.ls_send_history")) return false;
        for (const auto& entry : file["kestrow.ls_send_history"]) {
          // An entry may be an object or a string holding one; anything else is skipped, and a
          // missing fileName gives "".
          const auto record =
              entry.is_string() ? Json::parse(entry.get<std::string>(), nullptr, false) : entry;
          if (record.is_object()) names.push_back(record.value("fileName", std::string()));
        }
        return !names.empty();
      },
      10s);
  return names;
}

std::vector<std::string> TwoDevices::senderStatusesUntilClosed() {
  std::vector<std::string> seen;
  alice->waitUntil(
      [&] {
        const auto status = alice->find("statusLine");
        // Only changes are kept: polls showing "A", "A", "B" record ["A", "B"].
        if (status.visible && !status.text.empty() && (seen.empty() || seen.back() != status.text))
          seen.push_back(status.text);
        // A refusal stays on the page until Alice closes it: that is the end too.
        return status.text == "The recipient has rejected the request." ||
               (!alice->shows("sendPageButton") && alice->shows("railItem0"));
      },
      20s);
  return seen;
}

}  // namespace kestrow::acceptance
