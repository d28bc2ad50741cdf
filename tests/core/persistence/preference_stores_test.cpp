/*
 * Tests three stores: the JSON preference file, the file credential store and the Preferences
 * layer that sits over both. For the file stores, the tests write values, reopen the store and
 * read them back. They also check file permissions and the directory left behind, and what happens
 * when the file on disk is damaged: it is moved aside under a clock-stamped name and recovered
 * from its ".last-good" copy. The Preferences tests check that keys get a "kestrow." prefix on
 * disk, and that keys named as secrets go only to the credential store.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/persistence/file_credential_store.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/preferences.h"
#include "core/persistence/shared_preferences_file.h"
#include "core/runtime/clock.h"
#include "core/runtime/logger.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;
namespace fs = std::filesystem;

// Returns bare file names, sorted, so a comparison with an expected list does not depend on the
// order the directory happens to list its entries.
std::vector<fs::path> filesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

// Keeps only the permission bits. If stat fails, the zero-initialised struct makes the result 0,
// so a missing file fails any mode check.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Member order on disk follows first insertion (text, port, x, list), not key order. The removed
// flag leaves no trace, and the embedded JSON text is escaped as a plain string.
TEST(SharedPreferencesFile, values_of_every_kind_survive_a_reopen) {
  TempDir dir;
  const auto file = dir / "sub" / "settings.json";
  {
    SharedPreferencesFile store(file, /*beautify=*/true);
    store.setValue("p.text", std::string("Blue Kiwi"));
    store.setValue("p.flag", true);
    store.setValue("p.port", std::int64_t{7826});
    // Written as 900.0 with its decimal point, so it reads back as a double rather than an
    // integer.
    store.setValue("p.x", 900.0);
    store.setValue("p.list", std::vector<std::string>{"{\"a\":1}", "b"});
    store.remove("p.flag");
  }
  EXPECT_EQ(readFile(file),
            "{\n  \"p.text\": \"Blue Kiwi\",\n  \"p.port\": 7826,\n  \"p.x\": 900.0,\n  \"p.list\": [\n    "
            "\"{\\\"a\\\":1}\",\n    \"b\"\n  ]\n}");
  // Opened without the beautify flag, which only affects how the file is written, not how it is
  // read.
  SharedPreferencesFile reopened(file);
  const auto all = reopened.getAll();
  // Four, not five, because the flag was removed before the store closed.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(std::get<std::string>(all.at("p.text")), "Blue Kiwi");
  EXPECT_EQ(std::get<std::int64_t>(all.at("p.port")), 7826);
  EXPECT_EQ(std::get<double>(all.at("p.x")), 900.0);
  EXPECT_EQ(std::get<std::vector<std::string>>(all.at("p.list")).size(), 2u);
  // Written atomically: nothing but the store is left in the directory.
  EXPECT_EQ(filesIn(dir / "sub"), std::vector<fs::path>{"settings.json"});
}

TEST(SharedPreferencesFile, a_damaged_file_is_kept_aside_and_a_fresh_store_starts) {
  // A truncated object, an array and a bare string: all three count as damaged, since only a
  // complete top-level object is accepted.
  for (const std::string damaged : {"{\"p.alias\": \"Blue", "[1, 2, 3]", "\"just text\""}) {
    TempDir dir;
    const auto file = dir / "settings.json";
    writeFile(file, damaged);
    FakeClock clock;  // 2023-11-14 22:13:20 UTC

    // The corrupt-file suffix is built from this clock's time, so the aside name below is
    // predictable.
    SharedPreferencesFile store(file, false, clock);
    EXPECT_TRUE(store.getAll().empty()) << damaged;
    EXPECT_EQ(readFile(dir / "settings.json.corrupt-20231114T221320Z"), damaged)
        << "the user's damaged settings must still be on disk";

    // The first write after recovery produces a compact file and does not touch the aside copy.
    store.setValue("p.alias", std::string("x"));
    EXPECT_EQ(readFile(file), "{\"p.alias\":\"x\"}");
    EXPECT_EQ(readFile(dir / "settings.json.corrupt-20231114T221320Z"), damaged);
  }
}

// A nested object and a null cannot be represented as values, so getAll reports only p.a. The
// rewrite still carries all three members through unchanged.
TEST(SharedPreferencesFile, unknown_members_written_by_hand_are_kept_on_rewrite) {
  TempDir dir;
  const auto file = dir / "settings.json";
  writeFile(file, R"({"p.note": {"by": "hand"}, "p.n": null, "p.a": 1})");
  SharedPreferencesFile store(file);
  EXPECT_EQ(store.getAll().size(), 1u);
  store.setValue("p.b", true);
  // Parsed JSON is compared so that member order does not matter.
  EXPECT_EQ(nlohmann::json::parse(readFile(file)),
            nlohmann::json::parse(R"({"p.note": {"by": "hand"}, "p.n": null, "p.a": 1, "p.b": true})"));
}

TEST(SharedPreferencesFile, a_failed_write_leaves_the_values_unchanged) {
  TempDir dir;
  SharedPreferencesFile store(dir / "sub" / "settings.json");
  store.setValue("p.a", std::int64_t{1});
  // A text the encoder refuses fails the write half-way through the file, which then never replaces
  // the old one.
  EXPECT_ANY_THROW(store.setValue("p.t", std::string(70'000, 'a') + "\xFF"));
  // The old content survives the refused write byte for byte.
  EXPECT_EQ(readFile(dir / "sub" / "settings.json"), R"({"p.a":1})");
  EXPECT_EQ(filesIn(dir / "sub"), std::vector<fs::path>{"settings.json"}) << "no temporary file is left";
  // A file where the directory was makes every write fail, whatever our privileges.
  fs::remove_all(dir / "sub");
  // An empty file now stands where the parent directory was, so creating the temporary file fails.
  writeFile(dir / "sub", "");
  EXPECT_THROW(store.setValue("p.a", std::int64_t{2}), std::system_error);
  EXPECT_THROW(store.remove("p.a"), std::system_error);
  // Both throwing calls left the in-memory value at 1: values change only after a successful
  // write.
  EXPECT_EQ(std::get<std::int64_t>(store.getAll().at("p.a")), 1);
}

TEST(FileCredentialStore, secrets_are_written_readable_by_the_user_only_and_reread) {
  TempDir dir;
  // Two directory levels that do not exist yet; the store creates them.
  const auto file = dir / "data" / "kestrow" / FileCredentialStore::fileName;
  {
    FileCredentialStore store(file);
    EXPECT_EQ(store.read("ls_show_token"), std::nullopt);
    store.write("ls_show_token", "token-1");
    store.write("ls_receive_pin", "1234");
    store.remove("ls_receive_pin");
  }
  EXPECT_EQ(modeOf(file), 0600u);
  // Only the immediate parent directory is checked for 0700.
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  FileCredentialStore reopened(file);
  EXPECT_EQ(reopened.read("ls_show_token"), "token-1");
  EXPECT_EQ(reopened.read("ls_receive_pin"), std::nullopt);
}

TEST(FileCredentialStore, a_damaged_file_is_kept_aside_private_and_recovered_from_its_copy_and_itself) {
  struct Case {
    std::string damaged;
    std::map<std::string, std::optional<std::string>> expected;
  };
  // The copy holds old, 1234 and key. In the first case, the token survives whole in the damaged
  // text and wins, while the cut-off PIN falls back to the copy. The non-string value 5 in the
  // third case is ignored in favour of the copy.
  const std::vector<Case> cases{
      // What the damaged text still holds whole is newer than the copy.
      {"{\"ls_show_token\": \"new\", \"ls_receive_pin\": \"99",
       {{"ls_show_token", "new"}, {"ls_receive_pin", "1234"}, {"ls_security_context", "key"}}},
      {"[]", {{"ls_show_token", "old"}, {"ls_receive_pin", "1234"}, {"ls_security_context", "key"}}},
      {"{\"ls_security_context\": 5}",
       {{"ls_show_token", "old"}, {"ls_receive_pin", "1234"}, {"ls_security_context", "key"}}},
      {"", {{"ls_show_token", "old"}, {"ls_receive_pin", "1234"}, {"ls_security_context", "key"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    TempDir dir;
    const auto file = dir / "data" / FileCredentialStore::fileName;
    FakeClock clock;  // 2023-11-14 22:13:20 UTC
    {
      FileCredentialStore store(file, clock);
      store.write("ls_show_token", "old");
      store.write("ls_receive_pin", "1234");
      store.write("ls_security_context", "key");
    }
    // The store is closed before its file is damaged. The chmod to 0644 checks that recovery makes
    // the file private again.
    writeFile(file, c.damaged);
    ::chmod(file.c_str(), 0644);

    std::vector<std::string> warnings;
    // Captures warnings only while the recovering store is built, so exactly one warning, naming
    // the file path, is expected.
    const int sink = LogRoot::addSink([&](const LogRecord& record) {
      if (record.level >= LogLevel::warning) warnings.push_back(record.message);
    });
    FileCredentialStore recovered(file, clock);
    LogRoot::removeSink(sink);
    for (const auto& [key, value] : c.expected) EXPECT_EQ(recovered.read(key), value) << key;
    const auto aside = dir / "data" / "credentials.json.corrupt-20231114T221320Z";
    EXPECT_EQ(readFile(aside), c.damaged) << "the damaged secrets stay on disk";
    // The live file, the aside copy and the last-good copy all hold secrets, so each must be 0600.
    for (const auto& secure : {file, aside, fs::path(file.string() + ".last-good")}) {
      EXPECT_EQ(modeOf(secure), 0600u) << secure;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
    // A fresh store rereads the file, which shows that the recovered values were written back to
    // disk.
    EXPECT_EQ(FileCredentialStore(file, clock).read("ls_receive_pin"), c.expected.at("ls_receive_pin"))
        << "the recovered items were stored";
  }
}

TEST(FileCredentialStore, a_damaged_file_that_cannot_be_moved_aside_stops_the_start) {
  // Root can rename inside a read-only directory, so the failure this test needs would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root moves files in a read-only directory";
  TempDir dir;
  const auto file = dir / "ro" / FileCredentialStore::fileName;
  writeFile(file, "{\"ls_show_token\": ");
  ::chmod((dir / "ro").c_str(), 0500);
  EXPECT_THROW(FileCredentialStore{file}, std::runtime_error);
  ::chmod((dir / "ro").c_str(), 0700);
  // Starting the store failed without rewriting or moving the damaged file. The directory mode was
  // restored first so that it can be read and cleaned up.
  EXPECT_EQ(readFile(file), "{\"ls_show_token\": ");
}

TEST(SharedPreferencesFile, an_emptied_file_is_recovered_from_the_last_good_copy) {
  TempDir dir;
  const auto file = dir / "settings.json";
  FakeClock clock;
  writeFile(file, R"({"p.alias":"Mine","p.quick":true})");
  {
    SharedPreferencesFile store(file, false, clock);
    store.setValue("p.port", std::int64_t{7826});  // the first change keeps the copy
  }
  writeFile(file, "");
  SharedPreferencesFile store(file, false, clock);
  const auto all = store.getAll();
  EXPECT_EQ(std::get<std::string>(all.at("p.alias")), "Mine");
  EXPECT_EQ(std::get<bool>(all.at("p.quick")), true);
  // An empty file counts as damaged too, and is moved aside like the others.
  EXPECT_EQ(readFile(dir / "settings.json.corrupt-20231114T221320Z"), "");
}

TEST(SharedPreferencesFile, values_kept_out_of_copies_never_reach_the_copy_or_come_back_from_it) {
  TempDir dir;
  const auto file = dir / "settings.json";
  const auto copy = dir / "settings.json.last-good";
  writeFile(file, R"({"p.pin":"4711","p.alias":"Mine"})");
  {
    SharedPreferencesFile store(file);
    // PIN values are kept out of the last-good copy, so the copy written on removal holds only the
    // alias.
    store.keepOutOfCopies({"p.pin"});
    store.remove("p.pin");
  }
  EXPECT_EQ(nlohmann::json::parse(readFile(copy)), nlohmann::json::parse(R"({"p.alias":"Mine"})"));
  EXPECT_EQ(modeOf(copy), 0600u);

  // A copy an older build wrote with the value in it loses it at the next read, and a recovery from
  // it does not bring it back.
  writeFile(copy, R"({"p.pin":"4711","p.alias":"Mine"})");
  // A truncated live file forces recovery from the older copy that still contains the PIN.
  writeFile(file, R"({"p.alias":"Mi)");
  SharedPreferencesFile store(file);
  store.keepOutOfCopies({"p.pin"});
  const auto all = store.getAll();
  EXPECT_EQ(all.count("p.pin"), 0u);
  EXPECT_EQ(std::get<std::string>(all.at("p.alias")), "Mine");
  // After the read, neither the copy nor the rewritten live file contains the PIN.
  EXPECT_EQ(readFile(copy).find("4711"), std::string::npos);
  EXPECT_EQ(readFile(file).find("4711"), std::string::npos);
}

TEST(FileCredentialStore, a_file_readable_by_others_is_made_private) {
  TempDir dir;
  const auto file = dir / FileCredentialStore::fileName;
  writeFile(file, R"({"ls_show_token": "t"})");
  ::chmod(file.c_str(), 0644);
  FileCredentialStore store(file);
  EXPECT_EQ(store.read("ls_show_token"), "t");
  EXPECT_EQ(modeOf(file), 0600u);
}

// Preferences over a real preference file and an in-memory credential store. open() must be called
// before any get or set.
class PreferencesTest : public ::testing::Test {
 protected:
  std::shared_ptr<Preferences> open() {
    // Keys in this set are treated as secrets and go to the credential store instead of the file.
    auto prefs = std::make_shared<Preferences>(backing, credentials, std::set<std::string>{"ls_receive_pin"});
    prefs->open();
    return prefs;
  }
  TempDir dir;
  std::shared_ptr<SharedPreferencesFile> backing =
      std::make_shared<SharedPreferencesFile>(dir / "settings.json");
  std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
};

TEST_F(PreferencesTest, keys_are_stored_with_the_prefix_and_read_without_it) {
  auto prefs = open();
  prefs->setInt("ls_port", 7826);
  prefs->setDouble("ls_window_width", 900.5);
  // No write-behind is set up here, so each set reaches the file at once, stored under the
  // prefixed key.
  EXPECT_EQ(readFile(dir / "settings.json"), R"({"kestrow.ls_port":7826,"kestrow.ls_window_width":900.5})");
  EXPECT_EQ(prefs->getInt("ls_port"), 7826);
  EXPECT_EQ(prefs->getString("ls_port"), std::nullopt) << "a value of another kind reads as none";
  // Reading the integer as a double gives 7826.0, while reading it as a string gives nullopt.
  EXPECT_EQ(prefs->getDouble("ls_port"), 7826.0) << "an integer written by hand reads as a real";
}

TEST_F(PreferencesTest, secrets_never_reach_the_preference_file) {
  writeFile(dir / "settings.json", R"({"kestrow.ls_receive_pin": "4321", "kestrow.ls_alias": "A"})");
  auto prefs = open();
  // Moving the secrets copies the PIN into the credential store and rewrites the file without it,
  // leaving only the alias.
  prefs->moveSecretsToCredentialStore();
  EXPECT_EQ(prefs->getString("ls_receive_pin"), "4321");
  EXPECT_EQ(credentials->read("ls_receive_pin"), "4321");
  EXPECT_EQ(readFile(dir / "settings.json"), R"({"kestrow.ls_alias":"A"})");

  // Later writes of a secret reach only the credential store.
  prefs->setString("ls_receive_pin", "9999");
  EXPECT_EQ(credentials->read("ls_receive_pin"), "9999");
  EXPECT_EQ(readFile(dir / "settings.json").find("9999"), std::string::npos);
  prefs->remove("ls_receive_pin");
  EXPECT_FALSE(prefs->containsKey("ls_receive_pin"));
  EXPECT_EQ(credentials->read("ls_receive_pin"), std::nullopt);
}

TEST_F(PreferencesTest, a_failed_secret_write_keeps_the_old_value) {
  auto prefs = open();
  prefs->setString("ls_receive_pin", "1111");
  // Makes every credential write throw, so the setString below must leave the stored 1111 in
  // place.
  credentials->failWrites = true;
  EXPECT_THROW(prefs->setString("ls_receive_pin", "2222"), std::runtime_error);
  EXPECT_EQ(prefs->getString("ls_receive_pin"), "1111");
}

}  // namespace
}  // namespace kestrow
