/*
 * Tests how PersistenceService starts over a fixture that supplies directories, a credential
 * store, identity generation, autostart and text-table fakes. The tests cover choosing the
 * portable file or the user's preference file, migrating store versions, moving secrets into the
 * credential store, and recovering damaged files from a last-good copy or from the members still
 * readable. Each test writes its files, calls fx.start() once or more to model restarts, and reads
 * back both the getters and the JSON on disk. Tests that set fx.credentials to nullptr use the
 * credential file on disk instead of the fake.
 */
#include "core/persistence/persistence_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/persistence/file_credential_store.h"
#include "core/persistence/preference_keys.h"
#include "core/persistence/storage_manager.h"
#include "core/runtime/logger.h"
#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

using testing::PersistenceFixture;
using testing::readFile;
using testing::writeFile;
using Json = nlohmann::ordered_json;

Json fileJson(const std::filesystem::path& file) {
  return Json::parse(readFile(file));
}

// An existing portable file, even an empty one, selects portable mode and counts as a fresh store.
TEST(PersistenceService, an_empty_portable_file_becomes_a_fresh_store_without_secrets) {
  PersistenceFixture fx;
  writeFile(fx.portableFile(), "");
  auto service = fx.start();

  EXPECT_TRUE(service->isFreshStore());
  EXPECT_TRUE(service->isPortableMode());
  const auto text = readFile(fx.portableFile());
  const auto json = Json::parse(text);
  EXPECT_EQ(text.substr(0, 4), "{\n  ") << "the portable file is indented by two spaces";
  // A fresh file holds exactly four keys: version, device id, alias and colour. The show token and
  // identity go to the credential store only.
  EXPECT_EQ(json.size(), 4u) << text;
  EXPECT_EQ(json["kestrow.ls_version"], 4);
  EXPECT_TRUE(testing::isUuidV4(json["kestrow.uuid_key"].get<std::string>())) << text;
  EXPECT_TRUE(testing::isAlias(json["kestrow.ls_alias"].get<std::string>())) << text;
  EXPECT_EQ(json["kestrow.ls_color"], "drovik");

  EXPECT_TRUE(testing::isUuidV4(fx.credentials->read(PreferenceKeys::showToken).value_or("")));
  // AB1 is the certificate hash that the fixture's identity generator gives.
  EXPECT_EQ(service->getSecurityContext().certificateHash, "AB1");
  EXPECT_TRUE(fx.credentials->read(PreferenceKeys::securityContext).has_value());
  EXPECT_EQ(text.find("secret-key"), std::string::npos)
      << "the private key never reaches the preference file";
  EXPECT_EQ(service->getShowToken(), fx.credentials->read(PreferenceKeys::showToken));
  EXPECT_FALSE(std::filesystem::exists(fx.preferenceFile()))
      << "portable mode never touches the user's store";
}

TEST(PersistenceService, without_a_portable_file_the_user_store_is_used) {
  PersistenceFixture fx;
  auto service = fx.start();
  EXPECT_FALSE(service->isPortableMode());
  EXPECT_TRUE(service->isFreshStore());
  // The user store is created at version 4, and no portable file is made.
  EXPECT_EQ(fileJson(fx.preferenceFile())["kestrow.ls_version"], 4);
  EXPECT_FALSE(std::filesystem::exists(fx.portableFile()));
}

TEST(PersistenceService, older_store_versions_migrate_as_their_steps_say) {
  struct Case {
    std::int64_t stored;
    std::int64_t after;
  };
  // Versions 1 to 3 go through their steps (1 becomes 2, while 2 and 3 stay). A version newer than
  // 4, such as 9, is left as stored, and the stored alias survives each case.
  for (const auto& c : {Case{1, 2}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{9, 9}}) {
    PersistenceFixture fx;
    writeFile(fx.portableFile(), Json{{"kestrow.ls_version", c.stored}, {"kestrow.ls_alias", "Kept"}}.dump());
    auto service = fx.start();
    EXPECT_FALSE(service->isFreshStore()) << c.stored;
    EXPECT_EQ(fileJson(fx.portableFile())["kestrow.ls_version"], c.after) << c.stored;
    EXPECT_EQ(service->getAlias(), "Kept");
  }
}

// Every damaged file is kept aside and recovered, and the log names the file and why; the start goes
// on with the user's settings, device id, consent, PIN and identity.
TEST(PersistenceService, each_damaged_store_file_is_recovered_and_named_in_the_log) {
  struct Case {
    const char* name;
    // Damages the files of an installation that has run twice.
    std::function<void(PersistenceFixture&)> damage;
    // A word of the warning line besides the file's name.
    std::string reason;
    // The file name that the warning must contain, next to the reason.
    std::string namedFile;
  };
  const std::vector<Case> cases{
      {"preferences emptied (0 bytes)", [](PersistenceFixture& fx) { writeFile(fx.preferenceFile(), ""); },
       "the file is empty", "preferences.json"},
      {"version entry as text",
       [](PersistenceFixture& fx) {
         auto json = fileJson(fx.preferenceFile());
         json["kestrow.ls_version"] = "four";
         writeFile(fx.preferenceFile(), json.dump());
       },
       "not an integer", "preferences.json"},
      {"credentials cut off",
       [](PersistenceFixture& fx) {
         // The first third of the JSON breaks off inside the object, so it reads as not a JSON
         // object.
         const auto file = fx.paths.dataDir / FileCredentialStore::fileName;
         const std::string whole = readFile(file);
         writeFile(file, whole.substr(0, whole.size() / 3));
       },
       "not a JSON object", "credentials.json"},
      {"credentials not an object",
       [](PersistenceFixture& fx) { writeFile(fx.paths.dataDir / FileCredentialStore::fileName, "[]"); },
       "not a JSON object", "credentials.json"},
      {"credentials emptied",
       [](PersistenceFixture& fx) { writeFile(fx.paths.dataDir / FileCredentialStore::fileName, ""); },
       "the file is empty", "credentials.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PersistenceFixture fx;
    fx.credentials = nullptr;  // the credential file itself
    std::string deviceId;
    {
      // The first run sets a PIN, quick save and consent, and records the device id that every
      // damage case must keep.
      auto first = fx.start();
      first->setReceivePin("9999");
      first->setQuickSave(true);
      first->preferences()->setBool("isAgreePrivacy", true);
      deviceId = StorageManager(first->preferences()).getStoredUUID();
    }
    fx.start()->setAlias("Mine");  // a second run that changes something keeps the good copies
    c.damage(fx);

    std::vector<std::string> warnings;
    // The sink collects warnings only while the damaged start runs and is removed right after, so
    // later lines do not count.
    const int sink = LogRoot::addSink([&](const LogRecord& record) {
      if (record.level >= LogLevel::warning) warnings.push_back(record.message);
    });
    std::shared_ptr<PersistenceService> service;
    EXPECT_NO_THROW(service = fx.start());
    LogRoot::removeSink(sink);
    ASSERT_TRUE(service);
    EXPECT_FALSE(service->isFreshStore());
    EXPECT_EQ(StorageManager(service->preferences()).getStoredUUID(), deviceId);
    EXPECT_EQ(service->preferences()->getBool("isAgreePrivacy"), true) << "consent is not asked again";
    EXPECT_TRUE(service->isQuickSave());
    EXPECT_EQ(service->getReceivePin(), "9999");
    // The one identity made at the first run is still in use, so no new one is generated.
    EXPECT_EQ(fx.identitiesGenerated, 1) << "the identity is kept";
    // Some warning line must name both the damaged file and the reason.
    const bool named = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
      return line.find(c.namedFile) != std::string::npos && line.find(c.reason) != std::string::npos;
    });
    EXPECT_TRUE(named) << (warnings.empty() ? std::string("no warning") : warnings.front());
  }
}

// The copy a damaged file is recovered from holds what the start wrote, not only what it read: the
// device's id, written at the first start, survives a file damaged before anything else changed.
TEST(PersistenceService, a_preference_file_damaged_after_one_start_never_changes_the_device_id) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& whole)> damage;
  };
  const std::vector<Case> cases{
      {"emptied (0 bytes)", [](const std::string&) { return std::string(); }},
      {"cut off after its first member", [](const std::string& whole) { return whole.substr(0, 25); }},
      {"not an object", [](const std::string&) { return std::string("[]"); }},
      {"overwritten with junk", [](const std::string& whole) { return std::string(whole.size(), '\xA5'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PersistenceFixture fx;
    std::string deviceId, alias;
    {
      // The start as the program makes it, and nothing more.
      auto first = fx.start();
      deviceId = StorageManager(first->preferences()).getStoredUUID();
      alias = first->getAlias();
    }
    // The damage hits the file written by the first and only start.
    writeFile(fx.preferenceFile(), c.damage(readFile(fx.preferenceFile())));

    auto service = fx.start();
    EXPECT_FALSE(service->isFreshStore());
    EXPECT_EQ(StorageManager(service->preferences()).getStoredUUID(), deviceId);
    EXPECT_EQ(service->getAlias(), alias);
  }
}

// A secret that moved to the credential store stays out of every copy of the preference file, and a
// recovery from such a copy never sets it back.
TEST(PersistenceService, a_recovered_preference_file_never_brings_back_a_moved_pin) {
  PersistenceFixture fx;
  fx.credentials = nullptr;
  writeFile(fx.preferenceFile(),
            Json{{"kestrow.ls_version", 4}, {"kestrow.ls_receive_pin", "4711"}, {"kestrow.ls_alias", "Mine"}}
                .dump());
  // This start moves 4711 into the credential store and then replaces it with 9999, so no plain
  // copy of the PIN should remain.
  fx.start()->setReceivePin("9999");
  const auto copy = fx.paths.configDir / "preferences.json.last-good";
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(readFile(copy).find("4711"), std::string::npos) << readFile(copy);
  EXPECT_EQ(readFile(fx.preferenceFile()).find("4711"), std::string::npos);
  struct stat info {};
  ::stat(copy.c_str(), &info);
  // The last-good copy is readable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // An older build left the PIN in its copy: the copy loses it at the next start, and a damaged
  // preference file recovered from it keeps the credential store's PIN.
  writeFile(copy,
            Json{{"kestrow.ls_version", 4}, {"kestrow.ls_receive_pin", "4711"}, {"kestrow.ls_alias", "Mine"}}
                .dump());
  // The preference file is cut inside the alias key, so the alias comes from the copy and the PIN
  // from the credential store.
  writeFile(fx.preferenceFile(), "{\"kestrow.ls_version\": 4, \"kestrow.ls_al");
  auto service = fx.start();
  EXPECT_EQ(service->getReceivePin(), "9999");
  EXPECT_EQ(service->getAlias(), "Mine");
  for (const auto& entry : std::filesystem::directory_iterator(fx.paths.configDir)) {
    // Kept-aside corrupt files are left out of this check.
    if (entry.path().filename().string().find("corrupt") != std::string::npos) continue;
    EXPECT_EQ(readFile(entry.path()).find("4711"), std::string::npos) << entry.path();
  }
}

TEST(PersistenceService, a_damaged_store_is_kept_aside_and_the_start_goes_on_with_what_it_still_holds) {
  PersistenceFixture fx;
  // The text breaks off inside the alias value, while the version member before it is still whole.
  const std::string damaged = R"({"kestrow.ls_version": 4, "kestrow.ls_alias": "Mine)";
  writeFile(fx.preferenceFile(), damaged);
  auto service = fx.start();
  EXPECT_FALSE(service->isFreshStore()) << "the version was still readable";
  // The damaged text is kept byte for byte in a file named with the suffix .corrupt- and a
  // timestamp.
  EXPECT_EQ(readFile(fx.paths.configDir / "preferences.json.corrupt-20231114T221320Z"), damaged);
}

TEST(PersistenceService, a_store_cut_off_before_its_settings_takes_them_from_the_last_good_copy) {
  PersistenceFixture fx;
  writeFile(fx.preferenceFile(),
            R"({"kestrow.ls_version": 4, "kestrow.ls_alias": "Mine", "kestrow.isAgreePrivacy": true,)"
            R"( "kestrow.ls_quick_save": true})");
  // The first start writes the last-good copy, and the changed alias is written after it.
  fx.start()->preferences()->setString("ls_alias", "Changed");
  const std::string whole = readFile(fx.preferenceFile());
  // The cut leaves the version and the changed alias, while consent and quick save must come from
  // the copy.
  writeFile(fx.preferenceFile(), whole.substr(0, whole.find("isAgree")));

  auto service = fx.start();
  EXPECT_FALSE(service->isFreshStore());
  EXPECT_EQ(service->getAlias(), "Changed") << "what the damaged file still holds is newer than the copy";
  EXPECT_EQ(service->preferences()->getBool("isAgreePrivacy"), true) << "consent is not asked again";
  EXPECT_EQ(service->preferences()->getBool("ls_quick_save"), true);
}

TEST(PersistenceService, colour_mode_system_is_kept_only_with_system_colours) {
  struct Case {
    std::optional<std::string> stored;
    bool dynamicColors;
    std::string after;
  };
  for (const auto& c :
       {Case{std::nullopt, true, "drovik"}, Case{"system", false, "drovik"}, Case{"system", true, "system"},
        Case{"oled", false, "oled"}, Case{"Oled", true, "drovik"}}) {
    PersistenceFixture fx;
    fx.supportsDynamicColors = c.dynamicColors;
    Json store{{"kestrow.ls_version", 4}};
    if (c.stored) store["kestrow.ls_color"] = *c.stored;
    writeFile(fx.portableFile(), store.dump());
    auto service = fx.start();
    EXPECT_EQ(fileJson(fx.portableFile())["kestrow.ls_color"], c.after) << c.stored.value_or("none");
    EXPECT_EQ(colorModeName(service->getColorMode()), c.after);
  }
}

TEST(PersistenceService, legacy_launch_at_startup_switches_the_login_item_on_once) {
  struct Case {
    std::optional<bool> launch;
    std::optional<bool> minimized;
    std::vector<bool> calls;
    bool keysRemain;
    bool autoStartWorks = true;
  };
  // A log-in item that could not be written keeps the choice for the next start.
  for (const auto& c : {Case{true, true, {true}, false}, Case{true, std::nullopt, {false}, false},
                        Case{false, true, {}, true}, Case{true, true, {true}, true, false}}) {
    PersistenceFixture fx;
    fx.autoStartWorks = c.autoStartWorks;
    Json store{{"kestrow.ls_version", 4}};
    if (c.launch) store["kestrow.ls_launch_at_startup"] = *c.launch;
    if (c.minimized) store["kestrow.ls_auto_start_launch_minimized"] = *c.minimized;
    writeFile(fx.portableFile(), store.dump());
    fx.start();
    EXPECT_EQ(fx.autoStartCalls, c.calls);
    const auto json = fileJson(fx.portableFile());
    EXPECT_EQ(json.contains("kestrow.ls_launch_at_startup"), c.keysRemain);
    // The minimized key can remain only if it was stored.
    EXPECT_EQ(json.contains("kestrow.ls_auto_start_launch_minimized"),
              c.keysRemain && c.minimized.has_value());
  }
}

TEST(PersistenceService, secrets_of_an_older_store_move_to_the_credential_store) {
  PersistenceFixture fx;
  writeFile(
      fx.portableFile(),
      Json{{"kestrow.ls_version", 4}, {"kestrow.ls_receive_pin", "1234"}, {"kestrow.received_pwd", "5678"}}
          .dump());
  auto service = fx.start();
  // Both secrets move out of the preference file; the values themselves must no longer appear in
  // its text.
  EXPECT_EQ(service->getReceivePin(), "1234");
  EXPECT_EQ(fx.credentials->read("ls_receive_pin"), "1234");
  EXPECT_EQ(fx.credentials->read("received_pwd"), "5678");
  const auto text = readFile(fx.portableFile());
  EXPECT_EQ(text.find("1234"), std::string::npos) << text;
  EXPECT_EQ(text.find("5678"), std::string::npos) << text;
}

TEST(PersistenceService, the_stored_locale_or_the_device_locale_drives_the_text_tables) {
  struct Case {
    std::optional<std::string> stored;
    std::string call;
    std::optional<AppLocale> getter;
  };
  for (const auto& c :
       {Case{std::nullopt, "device", std::nullopt}, Case{"zh-CN", "raw:zh-CN", AppLocale::zhCn},
        Case{"en-AU", "raw:en-AU", AppLocale::enAu}, Case{"zh-cn", "raw:zh-cn", std::nullopt}}) {
    PersistenceFixture fx;
    Json store{{"kestrow.ls_version", 4}};
    if (c.stored) store["kestrow.ls_locale"] = *c.stored;
    writeFile(fx.portableFile(), store.dump());
    auto service = fx.start();
    EXPECT_EQ(fx.texts->calls, std::vector<std::string>{c.call});
    EXPECT_EQ(service->getLocale(), c.getter) << c.stored.value_or("none");
  }
}

TEST(PersistenceService, a_fresh_store_answers_every_default) {
  PersistenceFixture fx;
  auto s = fx.start();
  EXPECT_EQ(s->getTheme(), ThemeMode::system);
  EXPECT_EQ(s->getColorMode(), ColorMode::drovik);
  EXPECT_EQ(s->getLocale(), std::nullopt);
  // 7826 is the default port, and 500 the default discovery timeout.
  EXPECT_EQ(s->getPort(), 7826);
  EXPECT_EQ(s->getMulticastGroup(), "224.0.0.131");
  EXPECT_EQ(s->getDestination(), std::nullopt);
  EXPECT_TRUE(s->isSaveToGallery());
  EXPECT_TRUE(s->isSaveToHistory());
  EXPECT_FALSE(s->isQuickSave());
  EXPECT_EQ(s->getReceivePin(), std::nullopt);
  EXPECT_FALSE(s->isOpenPin());
  EXPECT_FALSE(s->isShowPwd());
  EXPECT_FALSE(s->isAutoFinish());
  EXPECT_FALSE(s->isMinimizeToTray());
  EXPECT_TRUE(s->isHttps());
  EXPECT_TRUE(s->getSaveWindowPlacement());
  EXPECT_TRUE(s->getEnableAnimations());
  EXPECT_EQ(s->getDeviceModel(), std::nullopt);
  EXPECT_FALSE(s->getShareViaLinkAutoAccept());
  EXPECT_EQ(s->getDiscoveryTimeout(), 500);
  EXPECT_EQ(s->getUserInfo(), std::nullopt);
  EXPECT_EQ(s->getWindowLastDimensions(), std::nullopt);
}

TEST(PersistenceService, values_read_from_a_hand_written_store) {
  PersistenceFixture fx;
  writeFile(fx.portableFile(),
            R"({"kestrow.ls_version": 4, "kestrow.ls_theme": "dark", "kestrow.ls_port": 9000,
    "kestrow.ls_https": false, "kestrow.ls_timeout": 1500, "kestrow.ls_destination": "/srv/in",
    "kestrow.ls_multicast_group": "224.0.0.200", "kestrow.ls_device_model": "Desk"})");
  auto s = fx.start();
  EXPECT_EQ(s->getTheme(), ThemeMode::dark);
  EXPECT_EQ(s->getPort(), 9000);
  EXPECT_FALSE(s->isHttps());
  EXPECT_EQ(s->getDiscoveryTimeout(), 1500);
  EXPECT_EQ(s->getDestination(), "/srv/in");
  EXPECT_EQ(s->getMulticastGroup(), "224.0.0.200");
  EXPECT_EQ(s->getDeviceModel(), "Desk");
}

TEST(PersistenceService, a_missing_alias_reads_as_a_new_random_one_without_storing_it) {
  PersistenceFixture fx;
  auto s = fx.start();
  // With the alias removed, every read makes a random one and none is written.
  s->preferences()->remove(PreferenceKeys::alias);
  EXPECT_TRUE(testing::isAlias(s->getAlias()));
  EXPECT_FALSE(s->preferences()->containsKey(PreferenceKeys::alias));
}

TEST(PersistenceService, window_placement_needs_all_four_values) {
  PersistenceFixture fx;
  auto s = fx.start();
  s->setWindowOffsetX(10);
  s->setWindowOffsetY(20);
  s->setWindowWidth(900);
  // Three of the four values are not enough for a placement.
  EXPECT_EQ(s->getWindowLastDimensions(), std::nullopt);
  s->setWindowHeight(600);
  EXPECT_EQ(s->getWindowLastDimensions(), (WindowDimensions{{10, 20}, {900, 600}}));
}

TEST(PersistenceService, the_logged_in_user_lives_only_in_the_credential_store) {
  PersistenceFixture fx;
  writeFile(fx.portableFile(), "");
  auto s = fx.start();
  UserInfoBean user;
  user.userName = "ann";
  user.userCode = "U1";
  user.accessToken = "bearer-secret";
  user.sex = 2;
  s->setUserInfo(user);
  EXPECT_EQ(s->getUserInfo(), user);
  // The access token never reaches the preference file, only the JSON record in the credential
  // store.
  EXPECT_EQ(readFile(fx.portableFile()).find("bearer-secret"), std::string::npos);
  EXPECT_EQ(Json::parse(fx.credentials->read(PreferenceKeys::userInfo).value())["accessToken"],
            "bearer-secret");
  // Clearing the user removes the record from the credential store.
  s->setUserInfo(std::nullopt);
  EXPECT_EQ(s->getUserInfo(), std::nullopt);
  EXPECT_FALSE(fx.credentials->read(PreferenceKeys::userInfo).has_value());
}

TEST(PersistenceService, a_second_start_reads_what_the_first_one_wrote) {
  PersistenceFixture fx;
  fx.credentials = nullptr;  // the real credential file
  std::string token, alias, deviceId;
  StoredSecurityContext identity;
  {
    auto options = fx.options();
    // Generation through the fixture is turned off here, so its counter stays at 0 unless the
    // second start makes an identity.
    options.generateSecurityContext = nullptr;  // a real identity
    auto s = PersistenceService::initialize(options);
    identity = s->getSecurityContext();
    token = s->getShowToken();
    alias = s->getAlias();
    s->setReceivePin("4321");
    s->setPort(9999);
    deviceId = StorageManager(s->preferences()).getStoredUUID();
  }
  auto s = fx.start();
  EXPECT_FALSE(s->isFreshStore());
  EXPECT_EQ(s->getShowToken(), token);
  EXPECT_EQ(s->getSecurityContext(), identity);
  EXPECT_EQ(fx.identitiesGenerated, 0) << "the identity is made once, at the first start";
  EXPECT_EQ(s->getAlias(), alias);
  EXPECT_EQ(s->getReceivePin(), "4321");
  EXPECT_EQ(s->getPort(), 9999);
  EXPECT_EQ(StorageManager(s->preferences()).getStoredUUID(), deviceId);

  const auto credentialFile = fx.paths.dataDir / FileCredentialStore::fileName;
  struct stat info {};
  ASSERT_EQ(::stat(credentialFile.c_str(), &info), 0);
  // The credential file is readable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto prefs = readFile(fx.preferenceFile());
  // None of the secrets may appear in the preference file text.
  for (const auto& secret : {token, std::string("4321"), identity.certificateHash}) {
    EXPECT_EQ(prefs.find(secret), std::string::npos) << secret;
  }
}

TEST(PersistenceService, a_damaged_credential_file_without_a_copy_is_kept_aside_and_the_start_goes_on) {
  PersistenceFixture fx;
  fx.credentials = nullptr;
  const auto credentialFile = fx.paths.dataDir / FileCredentialStore::fileName;
  // The credential file breaks off after one whole member and there is no last-good copy.
  writeFile(credentialFile, "{\"ls_show_token\": \"t\", ");
  auto service = fx.start();
  EXPECT_EQ(readFile(fx.paths.dataDir / "credentials.json.corrupt-20231114T221320Z"),
            "{\"ls_show_token\": \"t\", ")
      << "the damaged secrets stay on disk for the user";
  // The one whole member, the show token, is kept, while the identity is lost and generated again.
  EXPECT_EQ(service->getShowToken(), "t") << "what the damaged file still holds is kept";
  EXPECT_EQ(fx.identitiesGenerated, 1) << "a lost identity is made anew, with a warning";
}

TEST(PersistenceService, a_file_where_a_store_folder_goes_fails_the_start_naming_it_not_a_damaged_store) {
  for (const std::string folder : {"config", "data"}) {
    SCOPED_TRACE(folder);
    PersistenceFixture fx;
    fx.credentials = nullptr;
    writeFile(fx.dir / folder, "a file");
    try {
      fx.start();
      ADD_FAILURE() << "the start went on";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot create the directory " + (fx.dir / folder).string() + ": File exists");
    }
    // The file in the way is left untouched.
    EXPECT_EQ(readFile(fx.dir / folder), "a file");
  }
}

TEST(PersistenceService, unknown_enumeration_names_read_as_their_defaults) {
  PersistenceFixture fx;
  // Names are matched exactly, so Multiple, tv and blue all read as their defaults.
  writeFile(fx.portableFile(), R"({"kestrow.ls_send_mode": "Multiple", "kestrow.ls_device_type": "tv",
    "kestrow.ls_theme": "blue"})");
  auto s = fx.start();
  EXPECT_EQ(s->getSendMode(), SendMode::single);
  EXPECT_EQ(s->getDeviceType(), std::nullopt);
  EXPECT_EQ(s->getTheme(), ThemeMode::system);
  s->setSendMode(SendMode::multiple);
  s->preferences()->setString("ls_device_type", "headless");
  EXPECT_EQ(s->getSendMode(), SendMode::multiple);
  EXPECT_EQ(s->getDeviceType(), DeviceType::headless);
  // The setter writes the lowercase name.
  EXPECT_EQ(fileJson(fx.portableFile())["kestrow.ls_send_mode"], "multiple");
}

TEST(PersistenceService, stored_lists_keep_their_records_and_leave_out_what_they_cannot_read) {
  PersistenceFixture fx;
  // Each list element is itself a JSON string. Of the favourites, only the whole record is read,
  // while the unparsable one and the one missing fields are left out.
  writeFile(fx.portableFile(), R"({"kestrow.ls_favorites": [
      "{\"id\":\"f1\",\"fingerprint\":\"FP\",\"ip\":\"10.0.0.2\",\"port\":7826,\"alias\":\"Desk\"}",
      "not json", "{\"id\":\"f2\"}"],
    "kestrow.ls_receive_history": [
      "{\"id\":\"h1\",\"fileName\":\"a.txt\",\"fileType\":\"text\",\"path\":null,\"savedToGallery\":false,\"isMessage\":\"true\",\"fileSize\":3,\"senderAlias\":\"X\",\"timestamp\":\"2024-01-02T03:04:05.000Z\"}",
      "{\"id\":\"h2\",\"fileName\":\"hi\",\"fileType\":\"text\",\"path\":null,\"savedToGallery\":false,\"isMessage\":true,\"fileSize\":2,\"senderAlias\":\"X\",\"timestamp\":\"2024-01-02T03:04:05.000Z\"}"]})");
  auto s = fx.start();
  const auto favorites = s->getFavorites();
  ASSERT_EQ(favorites.size(), 1u);
  EXPECT_EQ(favorites[0], (FavoriteDevice{"f1", "FP", "10.0.0.2", 7826, "Desk", false}));

  const auto history = s->getReceiveHistory();
  // h2 is a message entry, so reading drops it; h1 is kept.
  ASSERT_EQ(history.size(), 1u) << "a stored message entry is dropped when read";
  EXPECT_EQ(history[0].id, "h1");
  EXPECT_FALSE(history[0].isMessage) << "only a JSON true marks a message";
  EXPECT_EQ(history[0].timestamp, DateTime::utc(2024, 1, 2, 3, 4, 5));

  auto withMessage = history;
  withMessage.push_back(history[0]);
  withMessage.back().id = "m";
  withMessage.back().isMessage = true;
  // Message entries are also left out when written, so one entry of the two is stored.
  s->setSendHistory(withMessage);
  EXPECT_EQ(fileJson(fx.portableFile())["kestrow.ls_send_history"].size(), 1u);
  EXPECT_EQ(s->getSendHistory(), history);
  // The stored string puts every field in a fixed order, with path as null and the timestamp in
  // UTC with milliseconds.
  EXPECT_EQ(Json::parse(fileJson(fx.portableFile())["kestrow.ls_send_history"][0].get<std::string>()).dump(),
            R"({"id":"h1","fileName":"a.txt","fileType":"text","path":null,"savedToGallery":false,)"
            R"("isMessage":false,"fileSize":3,"senderAlias":"X","timestamp":"2024-01-02T03:04:05.000Z"})");
}

TEST(PersistenceService, a_history_written_again_stores_each_entry_as_it_is_now) {
  PersistenceFixture fx;
  auto s = fx.start();
  const auto entry = [](std::string id, std::string name) {
    ReceiveHistoryEntry e;
    e.id = std::move(id);
    e.fileName = std::move(name);
    e.timestamp = DateTime::utc(2024, 1, 2, 3, 4, 5);
    return e;
  };
  // Each write follows the one before it: entries kept, changed under the same id, ids shared.
  const std::vector<std::vector<ReceiveHistoryEntry>> writes = {
      {entry("a", "a.txt"), entry("b", "b.txt")},
      {entry("c", "c.txt"), entry("a", "a.txt"), entry("b", "b.txt")},
      {entry("c", "c.txt"), entry("a", "renamed.txt")},
      {entry("a", "first.txt"), entry("a", "second.txt"), entry("a", "renamed.txt")},
      {},
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    s->setReceiveHistory(writes[i]);
    EXPECT_EQ(s->getReceiveHistory(), writes[i]) << "write " << i;
  }
  // A list that changed in the store meanwhile is not taken from.
  s->setReceiveHistory(writes[1]);
  // The stored strings are replaced behind the service's back before the same list is written
  // again.
  s->preferences()->setStringList(PreferenceKeys::receiveHistory, {"x", "y", "z"});
  s->setReceiveHistory(writes[1]);
  EXPECT_EQ(s->getReceiveHistory(), writes[1]);
}

TEST(StorageManager, an_empty_device_id_is_replaced_by_a_new_stored_one) {
  PersistenceFixture fx;
  writeFile(fx.portableFile(), R"({"kestrow.uuid_key": ""})");
  auto s = fx.start();
  StorageManager storage(s->preferences());
  const auto id = storage.getStoredUUID();
  EXPECT_TRUE(testing::isUuidV4(id)) << id;
  // The new id is stored at once, so a second read gives the same value and the file holds it.
  EXPECT_EQ(storage.getStoredUUID(), id);
  EXPECT_EQ(fileJson(fx.portableFile())["kestrow.uuid_key"], id);
}

TEST(StorageManager, remembered_pin_and_consent_flag_round_trip) {
  PersistenceFixture fx;
  auto s = fx.start();
  StorageManager storage(s->preferences());
  EXPECT_FALSE(storage.isAgreePrivacy());
  EXPECT_EQ(storage.getReceivedPwd(), std::nullopt);
  storage.setAgreePrivacy(true);
  storage.setReceivedPwd("2468");
  EXPECT_TRUE(storage.isAgreePrivacy());
  EXPECT_EQ(storage.getReceivedPwd(), "2468");
  // The remembered PIN goes to the credential store under received_pwd.
  EXPECT_EQ(fx.credentials->read("received_pwd"), "2468");
}

}  // namespace
}  // namespace kestrow
