// The settings screens' controller over the app's real store and server (on 127.0.0.1), with a fake
// desktop and fake dialogs.

#include "core/features/settings/settings_tab_controller.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <thread>

#include "core/features/settings/about_page_log.h"
#include "core/features/settings/language_choice.h"
#include "support/fake_ui_port.h"
#include "support/headless_app.h"
#include "support/temp_dir.h"

namespace kestrow {
namespace {

using testing::FakeUiPort;
using testing::HeadlessApp;

// Whether a listener could take this port on 127.0.0.1 now.
bool portFree(std::int64_t port) {
  // The context only owns the probe socket and never runs; the socket closes when the probe goes
  // out of scope, so a free port is released again before the caller binds it.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor probe(io);
  boost::system::error_code ec;
  probe.open(boost::asio::ip::tcp::v4(), ec);
  // Bind is tried only if open succeeded, and an error from either step counts the port as taken.
  // The cast keeps only the low 16 bits, so callers pass ports already in 0..65535.
  if (!ec) probe.bind({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  return !ec;
}

// Records each autostart request in `calls`, in order, and changes the flags only while `works` is
// true, so a test can see both the attempt and a refused change. Context-menu support always
// reports off, and every request to change it fails.
class FakeSettingsDesktop final : public SettingsPlatform {
 public:
  bool isAutoStartEnabled() override { return autoStart; }
  bool isAutoStartHidden() override { return hidden; }
  bool enableAutoStart(bool startHidden) override {
    calls.push_back(startHidden ? "enable hidden" : "enable");
    // The request is recorded before the failure check, so a refused change still appears in
    // `calls`.
    if (!works) return false;
    autoStart = true;
    hidden = startHidden;
    return true;
  }
  bool disableAutoStart() override {
    calls.push_back("disable");
    if (!works) return false;
    autoStart = false;
    return true;
  }
  bool isContextMenuEnabled() override { return false; }
  bool enableContextMenu() override { return false; }
  bool disableContextMenu() override { return false; }
  bool isNetConnected() override { return online; }
  // URLs are collected rather than opened, so the update check can be verified without a browser.
  void openUrl(const std::string& url) override { opened.push_back(url); }

  bool autoStart = false;
  bool hidden = false;
  // Set to false to make enable and disable return false without touching `autoStart` or `hidden`.
  bool works = true;
  bool online = true;
  std::vector<std::string> calls;
  std::vector<std::string> opened;
};

class SettingsTabControllerTest : public ::testing::Test {
 protected:
  // The loop must be running before callSync, or the build would never run; the whole app is built
  // on the loop thread.
  SettingsTabControllerTest() {
    loop.start();
    loop.callSync([&] { build(); });
  }
  ~SettingsTabControllerTest() override {
    // Teardown order: the controller is disposed before it is dropped, and the server is stopped
    // before the app that owns it is destroyed. The loop stops last, because callSync needs it
    // running.
    loop.callSync([&] {
      if (controller) controller->dispose();
      controller.reset();
      app->server().stopServer();
      app.reset();
    });
    loop.stop();
  }

  void build() {
    AppFeaturesOptions options;
    // The desktop pointer is shared with the app, so a test can flip `works` or `online` after the
    // controller exists and the controller sees the change.
    options.settings.platform = desktop;
    // `checkForUpdate` opens this page when the desktop reports a connection.
    options.settings.downloadPage = "https://kestrow.example/download";
    app = std::make_unique<HeadlessApp>(
        loop, ui, testing::HeadlessAppSetup{.home = dir / "home", .downloads = dir / "downloads"},
        std::move(options));
    controller = app->features->settings().createController();
    controller->start();
  }

  // Runs `body` on the core loop, as every screen's operation does.
  template <class Fn>
  void onLoop(Fn&& body) {
    // callSync returns only after `body` has run, so every assertion inside runs on the loop
    // thread and is reported before onLoop returns.
    loop.callSync(std::forward<Fn>(body));
  }
  SettingsService& settings() { return *app->store.settings; }
  const SettingsTabVm& vm() { return *controller->state(); }

  // Declared first, so the directory is destroyed last, after the loop and everything that wrote
  // into it.
  testing::TempDir dir;
  CoreLoop loop;
  FakeUiPort ui;
  std::shared_ptr<FakeSettingsDesktop> desktop = std::make_shared<FakeSettingsDesktop>();
  std::unique_ptr<HeadlessApp> app;
  std::shared_ptr<SettingsTabController> controller;
};

TEST_F(SettingsTabControllerTest, restart_stores_the_alias_and_port_the_server_really_uses) {
  struct Case {
    std::string alias;
    std::int64_t port;
    std::int64_t usedPort;
  };
  // Both blank aliases, "   " and "", must be replaced. Port 0 accepts any port, so its case
  // passes 0 to skip the port check. The out-of-range ports 70000 and -1 must both end on 7826,
  // the default port.
  for (const auto& c : {Case{"   ", 0, 0}, Case{"Desk", 70000, 7826}, Case{"", -1, 7826}}) {
    onLoop([&] {
      settings().setAlias(c.alias);
      settings().setPort(c.port);
      controller->restartServer();
      // Tests running beside this one start programs on the default port: wait for it to be given up.
      for (int i = 0; i < 100 && !vm().serverState && !portFree(7826); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        controller->restartServer();
      }
      ASSERT_TRUE(vm().serverState) << c.alias << " " << c.port;
      const auto used = *vm().serverState;
      if (c.usedPort != 0) {
        EXPECT_EQ(used.port, c.usedPort);
      }
      EXPECT_EQ(settings().state()->port, used.port);
      EXPECT_EQ(vm().portText, std::to_string(used.port));
      // For both "" and "   ", find_first_not_of(' ') returns npos, so both count as blank; "Desk"
      // does not.
      const bool blank = c.alias.find_first_not_of(' ') == std::string::npos;
      EXPECT_EQ(used.alias.empty(), false);
      EXPECT_EQ(blank, used.alias != c.alias) << "a blank alias is replaced, a real one kept";
      EXPECT_EQ(settings().state()->alias, used.alias);
      EXPECT_EQ(vm().aliasText, used.alias);
      // No restart notice, because the stored alias and port now equal what the running server
      // uses.
      EXPECT_FALSE(vm().needsRestart());
    });
  }
  // The values survive a second start of the store.
  const auto stored = *app->store.settings->published();
  // Same teardown order as the fixture destructor. build() then makes a new app over the same home
  // directory, so the store must read back what it saved.
  onLoop([&] {
    controller->dispose();
    controller.reset();
    app->server().stopServer();
    app.reset();
    build();
    EXPECT_EQ(settings().state()->alias, stored.alias);
    EXPECT_EQ(settings().state()->port, stored.port);
  });
}

TEST_F(SettingsTabControllerTest, a_port_that_cannot_be_bound_is_a_toast_and_nothing_is_stored) {
  boost::asio::io_context io;
  // Binding port 0 lets the system pick a free port. The acceptor stays open for the whole test,
  // so the server's bind on that port fails.
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  const auto port = taken.local_endpoint().port();
  onLoop([&] {
    settings().setAlias("Desk");
    settings().setPort(port);
    controller->restartServer();
    EXPECT_FALSE(vm().serverState);
    ASSERT_EQ(ui.names("toast").size(), 1u);
    // The settings keep the values setAlias and setPort wrote; the failed restart does not replace
    // them with a port the server used.
    EXPECT_EQ(settings().state()->port, port);
    EXPECT_EQ(settings().state()->alias, "Desk");
    controller->startServer();
    EXPECT_EQ(ui.names("toast").size(), 2u) << "start shows its failure the same way";
  });
}

TEST_F(SettingsTabControllerTest, start_while_running_changes_nothing_and_stop_clears_the_server_at_once) {
  onLoop([&] {
    // Port 0 lets the server start on any free port, so this test does not compete for the default
    // one.
    settings().setPort(0);
    controller->startServer();
    ASSERT_TRUE(vm().serverState);
    // The HTTP server handle is kept so the second start can be shown to reuse the running server
    // rather than replace it.
    const auto first = app->server().state()->value().httpServer;
    settings().setAlias("Other");
    controller->startServer();
    EXPECT_EQ(app->server().state()->value().httpServer, first);
    EXPECT_TRUE(vm().needsRestart()) << "the running server keeps the old alias";
    EXPECT_TRUE(ui.names("toast").empty());
    // A receive session's changes (several per received file) leave the screen alone.
    int published = 0;
    auto counting = controller->subscribe([&](const auto&) { ++published; });
    // updateState maps the current optional state to the next one. The server is running here, so
    // `next` holds a value and dereferencing it is valid.
    app->server().serverUtils().updateState([](const std::optional<ServerState>& current) {
      auto next = current;
      next->session = ReceiveSessionState{.sessionId = "s1"};
      return next;
    });
    // The session change reaches the server state but not the screen, so the counting subscriber,
    // held in `counting` until the block ends, sees nothing.
    EXPECT_EQ(published, 0);
    controller->stopServer();
    EXPECT_FALSE(vm().serverState);
    EXPECT_FALSE(vm().needsRestart()) << "no notice while stopped";
  });
}

TEST_F(SettingsTabControllerTest, oled_makes_the_theme_dark_and_leaving_it_keeps_dark) {
  onLoop([&] {
    // Light is chosen first so the test shows that OLED forces dark. The later changes away from
    // OLED then leave dark in place instead of restoring light.
    controller->changeTheme(ThemeMode::light);
    controller->changeColorMode(ColorMode::oled);
    EXPECT_EQ(vm().settings.colorMode, ColorMode::oled);
    EXPECT_EQ(vm().settings.theme, ThemeMode::dark);
    controller->changeColorMode(ColorMode::drovik);
    EXPECT_EQ(vm().settings.colorMode, ColorMode::drovik);
    EXPECT_EQ(vm().settings.theme, ThemeMode::dark);
    controller->changeColorMode(ColorMode::yaru);
    EXPECT_EQ(vm().settings.theme, ThemeMode::dark);
  });
  // Runs after the loop call has returned, reading the stored preference key directly, to show the
  // forced theme was persisted.
  EXPECT_EQ(app->store.persistence->preferences()->getString("ls_theme"), "dark");
}

TEST_F(SettingsTabControllerTest, colour_modes_offer_system_only_with_system_colours) {
  SettingsState s;
  // init is static and needs no loop or app. Its last argument decides whether `system` is
  // offered, and when offered it comes first in the list.
  EXPECT_EQ(SettingsTabController::init(s, std::nullopt, {}, false).colorModes,
            (std::vector<ColorMode>{ColorMode::drovik, ColorMode::oled, ColorMode::yaru}));
  EXPECT_EQ(SettingsTabController::init(s, std::nullopt, {}, true).colorModes,
            (std::vector<ColorMode>{ColorMode::system, ColorMode::drovik, ColorMode::oled, ColorMode::yaru}));
}

TEST_F(SettingsTabControllerTest, desktop_toggles_change_their_flag_only_when_the_desktop_did_it) {
  onLoop([&] {
    // Autostart is still off, so the hidden toggle makes no desktop call.
    controller->toggleAutoStartLaunchHidden();
    EXPECT_TRUE(desktop->calls.empty()) << "hidden start needs autostart on";
    controller->toggleAutoStart();
    EXPECT_TRUE(vm().autoStart);
    controller->toggleAutoStartLaunchHidden();
    EXPECT_TRUE(vm().autoStartLaunchHidden);
    EXPECT_EQ(desktop->calls, (std::vector<std::string>{"enable", "enable hidden"}));
    desktop->works = false;
    controller->toggleAutoStart();
    // The refused disable leaves autostart reported as on, matching the desktop's real state.
    EXPECT_TRUE(vm().autoStart) << "a failed disable leaves the flag";
    // The fake refuses every context-menu change, so the flag stays off.
    controller->toggleShowInContextMenu();
    EXPECT_FALSE(vm().showInContextMenu);
  });
}

TEST_F(SettingsTabControllerTest, transfer_password_asks_once_then_reuses_the_remembered_pin) {
  onLoop([&] {
    // Answers are used one per dialog, in order; nullptr stands for a dismissed dialog.
    ui.answers = {nullptr};
    controller->setOpenPin(true);
    EXPECT_FALSE(vm().settings.openPin) << "a dismissed dialog leaves the switch off";
    ui.answers = {"12a4", "123"};
    controller->setOpenPin(true);
    controller->setOpenPin(true);
    EXPECT_FALSE(vm().settings.openPin) << "an answer that is not four digits is no PIN";
    ui.answers = {"4821"};
    controller->setOpenPin(true);
    EXPECT_TRUE(vm().settings.openPin);
    EXPECT_EQ(vm().settings.receivePin, "4821");
    // Four dialogs in all: the dismissed one, "12a4", "123" and "4821".
    ASSERT_EQ(ui.names("dialog"), (std::vector<std::string>(4, "PinDialog")));
    // The last UI call is the fourth PIN dialog, opened without an invalid-PIN notice and with its
    // digits visible.
    EXPECT_EQ(ui.calls.back().args, (nlohmann::json{{"invalidPinShown", false}, {"hideDigits", false}}));

    controller->setOpenPin(false);
    EXPECT_FALSE(vm().settings.openPin);
    EXPECT_EQ(vm().settings.receivePin, std::nullopt);
    controller->setOpenPin(true);
    EXPECT_TRUE(vm().settings.openPin);
    EXPECT_EQ(vm().settings.receivePin, "4821");
    // Turning the switch on again restores the remembered "4821" without a fifth dialog.
    EXPECT_EQ(ui.names("dialog").size(), 4u) << "on again reuses the remembered PIN";

    ui.answers = {"0007"};
    controller->changePin();
    EXPECT_EQ(vm().settings.receivePin, "0007");
    controller->setOpenPin(false);
    controller->setOpenPin(true);
    EXPECT_EQ(vm().settings.receivePin, "0007") << "the changed PIN is the one remembered";
  });
  // The PIN never sits in the preference file as plain text.
  onLoop([&] { app->store.flush(); });
  const auto file = testing::readFile(dir / "home" / "config" / StoragePaths::preferenceFileName);
  // The PIN key is present, but neither PIN appears in the file as text.
  EXPECT_NE(file.find("ls_open_pin"), std::string::npos);
  EXPECT_EQ(file.find("0007"), std::string::npos);
  EXPECT_EQ(file.find("4821"), std::string::npos);
}

TEST_F(SettingsTabControllerTest, a_pin_dialog_answered_after_the_screen_left_changes_nothing) {
  onLoop([&] {
    // Held dialogs keep their answer callback in `held` instead of answering, so the test can
    // answer after dispose.
    ui.holdDialogs = true;
    controller->setOpenPin(true);
    controller->dispose();
    ASSERT_EQ(ui.held.size(), 1u);
    ui.held[0](nlohmann::json("1234"));
    // The late answer "1234" does not turn the switch on, because the controller was already
    // disposed.
    EXPECT_FALSE(settings().state()->openPin);
  });
}

TEST_F(SettingsTabControllerTest, alias_dialog_stores_only_a_new_non_empty_alias) {
  onLoop([&] {
    settings().setAlias("Desk");
    // A dismissed dialog, an empty answer and the unchanged "Desk" all leave the alias alone; only
    // "Laptop" is stored.
    ui.answers = {nullptr, "", "Desk", "Laptop"};
    for (int i = 0; i < 4; ++i) controller->editAlias();
    // The first dialog opens filled with the current alias.
    EXPECT_EQ(ui.calls.front().args, (nlohmann::json{{"alias", "Desk"}}));
    EXPECT_EQ(settings().state()->alias, "Laptop");
  });
}

TEST_F(SettingsTabControllerTest, warnings_show_for_a_custom_port_or_multicast_group) {
  struct Case {
    std::int64_t port;
    std::string group;
    bool portWarning;
    bool groupWarning;
  };
  for (const auto& c : {Case{7826, "224.0.0.131", false, false}, Case{7827, "224.0.0.131", true, false},
                        Case{7826, "224.0.0.132", false, true}, Case{1, "", true, true}}) {
    // The view model is built directly, with no controller, so only its warning rules are tested.
    // In the last case, port 1 with an empty group raises both warnings.
    SettingsTabVm vm;
    vm.settings.port = c.port;
    vm.settings.multicastGroup = c.group;
    EXPECT_EQ(vm.portWarning(), c.portWarning) << c.port;
    EXPECT_EQ(vm.multicastWarning(), c.groupWarning) << c.group;
  }
}

TEST_F(SettingsTabControllerTest, update_check_offline_toasts_online_opens_the_download_page) {
  onLoop([&] {
    desktop->online = false;
    controller->checkForUpdate();
    // The toast's name is its message text, and no page is opened while offline.
    EXPECT_EQ(ui.names("toast"), std::vector<std::string>{"Please confirm network connection"});
    EXPECT_TRUE(desktop->opened.empty());
    desktop->online = true;
    controller->checkForUpdate();
    EXPECT_EQ(desktop->opened, std::vector<std::string>{"https://kestrow.example/download"});
  });
}

TEST_F(SettingsTabControllerTest, quick_save_on_shows_its_notice_off_does_not) {
  onLoop([&] {
    controller->setQuickSave(true);
    controller->setQuickSave(false);
    // Only turning quick save on opens the notice; turning it off opens none and stores false.
    EXPECT_EQ(ui.names("dialog"), std::vector<std::string>{"QuickSaveNotice"});
    EXPECT_FALSE(settings().state()->quickSave);
  });
}

TEST_F(SettingsTabControllerTest, language_rows_and_window_title_follow_the_choice) {
  auto& locales = testing::headlessLocales();
  const auto rows = LanguageChoice::rows(locales, std::nullopt);
  // Row 0 is the device entry, with no locale of its own, followed by one row for each app locale.
  ASSERT_EQ(rows.size(), 47u);
  EXPECT_FALSE(rows[0].locale);
  EXPECT_TRUE(rows[0].selected) << "no stored choice checks the device entry";
  EXPECT_EQ(rows[1].name, "English");
  EXPECT_EQ(rows[7].name, "Deutsch");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.selected; }), 1);
  const auto chosen = LanguageChoice::rows(locales, AppLocale::zhHk);
  EXPECT_FALSE(chosen[0].selected);
  // Choosing zhHk checks row 45 and clears the device row, so exactly one row stays checked.
  EXPECT_TRUE(chosen[45].selected);

  const auto chinese = std::string(locales.translations(AppLocale::zhCn)->appName());
  const auto english = std::string(locales.translations(AppLocale::en)->appName());
  // The zhHk title uses the zhCn app name, while ja uses the English one.
  EXPECT_EQ(LanguageChoice::windowTitle(locales, AppLocale::zhHk), chinese);
  EXPECT_EQ(LanguageChoice::windowTitle(locales, AppLocale::ja), english);
}

TEST_F(SettingsTabControllerTest, about_page_logs_one_line_per_interface) {
  class Reader final : public NetworkInterfaceReader {
   public:
    std::vector<NetworkInterfaceInfo> list() const override {
      // Two interfaces, loopback and eth0, so the log must have exactly two lines. eth0 has one
      // IPv4 address and no IPv6 address.
      return {{"lo", true, true, {"127.0.0.1"}, {"::1"}}, {"eth0", true, false, {"192.168.1.5"}, {}}};
    }
  } reader;
  const auto lines = AboutPageLog::logInterfaces(reader);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "NetworkInterfaceList - interface:NetworkInterface('eth0', [192.168.1.5])");
  class Failing final : public NetworkInterfaceReader {
   public:
    std::vector<NetworkInterfaceInfo> list() const override { throw std::runtime_error("no"); }
  } failing;
  // A reader that throws gives no lines; the exception does not escape logInterfaces.
  EXPECT_TRUE(AboutPageLog::logInterfaces(failing).empty());
}

}  // namespace
}  // namespace kestrow
