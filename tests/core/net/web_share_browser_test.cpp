// A real browser against a running web share on loopback: Debian's Chromium, driven by playwright-core
// (tests/browser/web_share.mjs), loads the page, gets the PIN wrong and then right, waits; this test
// accepts through the web share screen's view model, and the browser downloads both files, whose
// bytes are compared here. Skipped only when Chromium is not installed (scripts/install-deps.sh).
//
// KESTROW_WEB_SCREENSHOTS=<dir> also saves the page at phone and desktop width, light and dark.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "core/features/webshare/web_share_page_vm.h"
#include "core/i18n/locale_settings.h"
#include "core/net/security/tls_identity.h"
#include "core/net/server/send_controller.h"
#include "core/runtime/resources.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::runCommand;

// The CHROMIUM environment variable wins when it is set and not empty; an empty value counts as
// unset.
std::string chromiumPath() {
  const char* given = std::getenv("CHROMIUM");
  return given && *given ? given : "/usr/bin/chromium";
}

// A fixed seed gives the same bytes on every run. The low byte of each draw is kept, so any byte
// value, NUL included, can appear in the shared files.
std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// A missing file reads as an empty string, which the checks below report as not saved.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WebShareBrowserTest, a_browser_enters_the_pin_waits_for_the_accept_and_downloads_every_file) {
  if (!fs::exists(chromiumPath())) {
    GTEST_SKIP() << "Chromium is not installed at " << chromiumPath()
                 << " (scripts/install-deps.sh installs Debian's chromium)";
  }
  // The browser scripts live in tests/browser under the directory two levels above the built
  // resources.
  const fs::path browserDir = fs::path(builtResourcesDir()).parent_path().parent_path() / "tests" / "browser";
  // The echo puts the script's exit status into the captured output, which is what the assertion
  // searches.
  const auto install = runCommand(browserDir.string() + "/install.sh 2>&1; echo \"exit=$?\"");
  ASSERT_NE(install.output.find("exit=0"), std::string::npos) << "installing playwright-core failed:\n"
                                                              << install.output;

  testing::TempDir dir;
  const fs::path out = dir.path() / "downloads";
  fs::create_directories(out);
  // The names include a space, and the binary is 3 MiB plus 17 bytes, so its size is not a
  // multiple of any power of two.
  const std::vector<std::pair<std::string, std::string>> shared = {
      {"report one.txt", "Quarterly figures\n" + randomBytes(100 * 1024, 1)},
      {"photo.bin", randomBytes(3 * 1024 * 1024 + 17, 2)},
  };
  // Each file is written to disk before its entry is made; the entry carries the name, the size as
  // int64 and the path.
  std::vector<CrossFile> items;
  for (const auto& [name, content] : shared) {
    const fs::path path = dir.path() / name;
    testing::writeFile(path, content);
    CrossFile item;
    item.name = name;
    item.size = static_cast<std::int64_t>(content.size());
    item.path = path.string();
    items.push_back(item);
  }

  CoreLoop loop;
  loop.start();
  FileIoPool pool;
  SettingsState initial;
  initial.alias = "Browser Test";
  // Port 0; the test never assumes a port and reads the URL from the view model's addresses
  // instead.
  initial.port = 0;
  Notifier<SettingsState> settings(initial);
  Notifier<NetworkState> network(NetworkState{{"127.0.0.1"}, true});
  // A static local, so the capture-free identity lambda can return it and the identity is
  // generated once per process.
  static const StoredSecurityContext identity = generateSecurityContext();
  LocaleSettings locales(LocaleSettings::loadTables(resourcesDir() / "i18n"),
                         [] { return std::vector<PlatformLocale>{}; });
  ServerServiceDependencies deps;
  deps.executor = loop.context().get_executor();
  deps.settings = &settings;
  deps.identity = [] { return identity; };
  deps.randomAlias = [] { return std::string("Random"); };
  deps.clients = [] { return std::shared_ptr<const HttpClientCollection>(); };
  deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
  deps.ownDevice = [] { return Device{}; };
  deps.bindAddress = "127.0.0.1";
  auto server = std::make_unique<ServerService>(std::move(deps));
  // The translations lambda holds locales by reference; locales is declared before the server, so
  // it outlives it.
  server->attachWebSend(std::make_shared<SendController>(
      *server, settings,
      SendControllerPorts{.deviceInfo = [] { return DeviceInfoResult{}; },
                          .deviceUuid = [] { return std::string("uuid"); },
                          .translations = [&locales] { return locales.currentTranslations(); }},
      pool));
  ServerServiceWebShare webShare(*server);
  auto vm = std::make_shared<WebSharePageVm>(
      WebSharePageDeps{webShare, settings, network, loop.context().get_executor(), loop.scheduler(),
                       [](const std::string&) { return false; }},
      items);

  // Every call into the view model, state reads included, runs on the loop's thread through
  // callSync.
  loop.callSync([&] { vm->start(); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Each call copies a snapshot of the state on the loop thread.
  const auto state = [&] { return loop.callSync([&] { return *vm->state(); }); };
  while (state().phase != WebSharePhase::running) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the share did not start";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The PIN is set only once the share runs, and it matches the --pin passed to the script.
  loop.callSync([&] { server->setWebSendPin(std::string("2468")); });
  // at(0) throws if the running share lists no address.
  const std::string url = state().addresses.at(0).url;

  std::string command = "cd " + browserDir.string() + " && node web_share.mjs --url=" + url +
                        " --pin=2468 --out=" + out.string();
  if (const char* shots = std::getenv("KESTROW_WEB_SCREENSHOTS"); shots && *shots) {
    command += std::string(" --shots=") + shots;
  }
  // The script runs on its own thread so this one can watch for the wait and answer; 2>&1 folds
  // stderr into the output searched below.
  auto browser = std::async(std::launch::async, [command] { return runCommand(command + " 2>&1"); });

  // The user's answer, through the screen's view model, once the page shows that it waits and the
  // request is listed as waiting.
  std::string accepted;
  // The loop ends when a waiting request is found or when the script exits first; in the second
  // case accepted stays empty and the check below prints the script's output.
  while (accepted.empty()) {
    if (fs::exists(out / "waiting")) {
      for (const auto& request : state().requests) {
        // If several requests wait, the last one listed is the one accepted.
        if (request.waiting) accepted = request.sessionId;
      }
    }
    // The 20 ms wait also paces the polling.
    if (browser.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) break;
  }
  if (!accepted.empty()) loop.callSync([&] { vm->accept(accepted); });
  // Blocks until the script has exited.
  const auto result = browser.get();
  // Teardown runs before any assertion, so a failed ASSERT cannot return with the share still
  // running.
  loop.callSync([&] {
    vm->dispose();
    server->stopServer();
  });
  loop.stop();

  ASSERT_FALSE(accepted.empty()) << "the browser never waited for an answer:\n" << result.output;
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The script prints what it saw: the title and the wrong-PIN text as the page showed them, and
  // one done mark per file.
  EXPECT_NE(result.output.find("WAITING"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("\"title\":\"Enter PWD\""), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("\"invalid\":\"Error PWD\""), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("\"doneMarks\":2"), std::string::npos) << result.output;
  for (std::size_t i = 0; i < shared.size(); ++i) {
    // The script saves the files as 0.download, 1.download and so on, in the order they were
    // shared.
    const auto saved = readAll(out / (std::to_string(i) + ".download"));
    ASSERT_FALSE(saved.empty()) << shared[i].first << " was not saved";
    EXPECT_EQ(saved.size(), shared[i].second.size()) << shared[i].first;
    // EXPECT_TRUE is used so a mismatch prints only the file name, not megabytes of content.
    EXPECT_TRUE(saved == shared[i].second) << shared[i].first << " differs";
  }
}

}  // namespace
}  // namespace kestrow
