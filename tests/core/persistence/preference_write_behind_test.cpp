#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include "core/persistence/atomic_file.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/preferences.h"
#include "core/persistence/shared_preferences_file.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::readFile;
using testing::TempDir;

// Preferences over a counting file whose write-behind timers are held until the test runs them.
class PreferenceWriteBehind : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs->open();
    prefs->setInt("ls_port", 1);  // the file exists before the write-behind starts
    writesBefore = writes;
    prefs->storeChangesEvery(
        [this](std::chrono::milliseconds d, Task t) { timers.emplace_back(d, std::move(t)); },
        std::chrono::milliseconds(500));
  }

  nlohmann::json stored() { return nlohmann::json::parse(readFile(dir / "settings.json")); }
  int writesSinceStart() const { return writes - writesBefore; }
  // Runs a write-behind timer and waits for the write it hands over.
  void fire(std::size_t timer) {
    timers.at(timer).second();
    file->waitForWrites();
  }

  TempDir dir;
  // The real file store, counting its writes.
  std::atomic<int> writes = 0;
  std::shared_ptr<SharedPreferencesFile> file = std::make_shared<SharedPreferencesFile>(
      dir / "settings.json", false, Clock::system(), [this](const auto& path, const std::string& content) {
        ++writes;
        AtomicFile::write(path, content, 0600);
      });
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
  std::shared_ptr<Preferences> prefs =
      std::make_shared<Preferences>(file, credentials, std::set<std::string>{"ls_receive_pin"});
  std::vector<std::pair<std::chrono::milliseconds, Task>> timers;
  int writesBefore = 0;
};

TEST_F(PreferenceWriteBehind, dragging_the_window_writes_the_file_once_per_burst_with_the_last_values) {
  for (int x = 0; x < 100; ++x) {
    prefs->setDouble("ls_window_offset_x", x);
    prefs->setDouble("ls_window_offset_y", x + 1);
  }
  EXPECT_EQ(prefs->getDouble("ls_window_offset_x"), 99.0) << "readers see a change at once";
  EXPECT_EQ(writesSinceStart(), 0) << "and the file waits for the burst to end";
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].first, std::chrono::milliseconds(500));

  fire(0);
  EXPECT_EQ(writesSinceStart(), 1);
  EXPECT_EQ(stored()["kestrow.ls_window_offset_x"], 99.0);
  EXPECT_EQ(stored()["kestrow.ls_window_offset_y"], 100.0);

  prefs->remove("ls_port");
  EXPECT_EQ(timers.size(), 2u) << "the next burst starts its own period";
  fire(1);
  EXPECT_EQ(writesSinceStart(), 2);
  EXPECT_FALSE(stored().contains("kestrow.ls_port"));
  fire(1);  // a timer with nothing left to store writes nothing
  EXPECT_EQ(writesSinceStart(), 2);
}

TEST_F(PreferenceWriteBehind, quitting_before_the_period_ends_keeps_the_last_changes) {
  prefs->setBool("ls_minimize_to_tray", true);
  prefs->setString("ls_alias", "Desk");
  prefs->flush();  // shutdown
  EXPECT_EQ(writesSinceStart(), 1);
  EXPECT_EQ(stored()["kestrow.ls_alias"], "Desk");
  timers.at(0).second();  // the timer firing late finds nothing to write
  EXPECT_EQ(writesSinceStart(), 1);

  prefs->setBool("ls_minimize_to_tray", false);
  prefs.reset();
  file.reset();  // a store dropped with changes held still writes them
  EXPECT_EQ(stored()["kestrow.ls_minimize_to_tray"], false);
  timers.at(1).second();  // and a timer outliving the store does nothing
}

TEST_F(PreferenceWriteBehind, a_store_dropped_while_its_writer_is_busy_leaves_its_last_values) {
  prefs->setString("ls_alias", "First");
  timers.at(0).second();  // handed to the writer thread, perhaps not written yet
  prefs->setString("ls_alias", "Second");
  prefs.reset();
  file.reset();
  EXPECT_EQ(stored()["kestrow.ls_alias"], "Second");
  EXPECT_LE(writesSinceStart(), 2);
}

TEST_F(PreferenceWriteBehind, secrets_are_still_written_at_once) {
  prefs->setString("ls_receive_pin", "1234");
  EXPECT_EQ(credentials->read("ls_receive_pin"), "1234");
  EXPECT_TRUE(timers.empty());
  EXPECT_EQ(writesSinceStart(), 0) << "a secret never reaches the preference file";
}

}  // namespace
}  // namespace kestrow
