/*
 * Runs the web share's routes against a real server on a loop thread and drives them from outside
 * as a browser would. SetUp builds a TestServer, attaches a SendController fed with fixed device
 * facts, the fake clock, the file pool and `controllerOptions`, then starts listening on `port`. A
 * test then shares files, sets the PIN or auto-accept, and sends requests through curl with
 * `fetch`. Every read or change of server state here goes through `onLoop`. Derived fixtures
 * change `ioTimeout` and `controllerOptions` in their constructors, because SetUp reads both.
 */
#pragma once

// The web share's routes against a real server on 127.0.0.1, driven by curl as a browser would.
// A second browser address is 127.0.0.2 (curl --interface), which the loopback range allows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/i18n/locale_settings.h"
#include "core/net/files/file_io_pool.h"
#include "core/net/server/send_controller.h"
#include "core/runtime/clock.h"
#include "core/runtime/resources.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "test_support.h"

namespace kestrow::testing {

// The outcome of one curl request: the status comes from curl's `-w` output, the headers from its
// `-D` dump, and the body from its output file.
struct BrowserAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;

  // The parse runs without exceptions, so a body that is not JSON yields a discarded value and
  // `message()` returns an empty string.
  Json json() const { return Json::parse(body, nullptr, false); }
  std::string message() const {
    const Json j = json();
    return j.is_object() && j.contains("message") ? j["message"].get<std::string>() : std::string();
  }
  // A header that is missing reads as an empty string. The name must be given in lower case to
  // match the stored keys.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class SendControllerTest : public ::testing::Test {
 protected:
  // The loop starts before the server is built so the server has a running loop. The port is known
  // only after `start()`, once the controller is attached.
  void SetUp() override {
    loop.start();
    TestServerOptions options{.showToken = SettingsState{}.showToken,
                              .withClients = false,
                              .randomAlias = "Random",
                              .localIps = [] { return std::vector<std::string>{"127.0.0.1"}; }};
    options.server.ioTimeout = ioTimeout;
    testServer = std::make_unique<TestServer>(loop, std::move(options));
    server = &testServer->service();
    settings = &testServer->settings();
    // The fixed device type, OS and uuid are the values the tests expect back in the answers.
    server->attachWebSend(std::make_shared<SendController>(
        *server, *settings,
        SendControllerPorts{.deviceInfo =
                                [] {
                                  return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
                                },
                            .deviceUuid = [] { return std::string("own-uuid"); },
                            .translations = [] { return englishTexts(); }},
        pool, clock, controllerOptions));
    port = testServer->start();
  }

  // Teardown runs in the reverse of SetUp's order: the server goes first, while its loop still
  // runs.
  void TearDown() override {
    testServer.reset();
    loop.stop();
  }

  const StoredSecurityContext& identity() const { return testServer->identity(); }

  // The texts of the English tables, read once.
  static std::shared_ptr<const Translations> englishTexts() {
    // The function-local static builds the tables on first use only, and every test shares them.
    static const std::shared_ptr<const Translations> texts = [] {
      LocaleSettings locales(LocaleSettings::loadTables(resourcesDir() / "i18n"),
                             [] { return std::vector<PlatformLocale>{}; });
      locales.setLocale(AppLocale::en);
      return locales.currentTranslations();
    }();
    return texts;
  }

  // Runs `fn` on the loop through `callSync` and hands back its result.
  template <class Fn>
  auto onLoop(Fn fn) -> std::invoke_result_t<Fn> {
    return loop.callSync(std::move(fn));
  }

  void share(std::vector<CrossFile> items) {
    onLoop([&] { server->initializeWebSend(items); });
  }

  // The file on disk gets a plain unique name (f1, f2, …). This lets the shared display name hold
  // slashes or quotes.
  CrossFile diskFile(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir.path() / ("f" + std::to_string(++_files));
    testing::writeFile(path, content);
    CrossFile file;
    file.name = name;
    file.size = static_cast<std::int64_t>(content.size());
    file.path = path.string();
    return file;
  }

  // Returns nullopt when the server has no state or the state has no web share.
  std::optional<WebSendState> webShare() {
    return onLoop([&]() -> std::optional<WebSendState> {
      const auto& state = *server->state();
      return state ? state->webSendState : std::nullopt;
    });
  }

  std::vector<std::string> fileIds() {
    auto current = webShare();
    return current ? current->files.keys() : std::vector<std::string>{};
  }

  // Waits (without a fixed sleep) until the condition on the web share holds.
  void waitForShare(const std::function<bool(const WebSendState&)>& condition) {
    // Polls every 2 ms for at most 10 s of real time. On failure, ASSERT_LT returns from this
    // helper only, so the caller carries on.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      auto current = webShare();
      if (current && condition(*current)) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition not reached";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // A session that holds a `responseHandler` is one whose request still waits for the person's
  // answer. `count` also requires that many sessions to exist.
  void waitForWaitingSession(const std::string& ip, int count = 1) {
    waitForShare([&](const WebSendState& s) {
      const auto* session = s.sessions.find(ip);
      return session && session->responseHandler && static_cast<int>(s.sessions.size()) >= count;
    });
  }

  // One request through curl, from `from` as the source address; the body goes to `output` when given.
  BrowserAnswer fetch(const std::string& method, const std::string& pathAndQuery,
                      const std::string& from = "127.0.0.1", const std::string& output = "") {
    // The thread id plus an atomic counter gives each request its own head and body files, so
    // fetches running at once on `prepareLater` threads do not collide.
    const std::string stem =
        (dir.path() / ("r" + std::to_string(::gettid()) + "-" + std::to_string(_requests.fetch_add(1))))
            .string();
    const std::string bodyFile = output.empty() ? stem + ".body" : output;
    // `--interface` sets the source address and `-m 60` limits the whole request. `-w` prints only
    // the status code, so a failed curl prints 000 and `atoi` yields 0.
    const std::string command =
        "curl -s -m 60 --interface " + from + " -X " + method +
        " -A 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0'" + " -D " + stem + ".head -o " + bodyFile +
        " -w '%{http_code}' 'http://127.0.0.1:" + std::to_string(port) + pathAndQuery + "'";
    BrowserAnswer answer;
    answer.status = std::atoi(runCommand(command).output.c_str());
    std::ifstream head(stem + ".head");
    std::string line;
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      // The status line "HTTP/1.1 200 OK" has no colon and is skipped.
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The value is read from two characters past the colon, which assumes one space. A repeated
      // header keeps its last value.
      answer.headers[name] = line.substr(colon + 2);
    }
    // When `output` is given, the body stays in that file for the caller.
    if (output.empty()) {
      std::ifstream in(bodyFile, std::ios::binary);
      answer.body.assign(std::istreambuf_iterator<char>(in), {});
      std::filesystem::remove(bodyFile);
    }
    std::filesystem::remove(stem + ".head");
    return answer;
  }

  // A file whose every 4 KiB block differs, so a repeated or skipped piece shows.
  static void writePattern(const std::filesystem::path& path, std::uint64_t size) {
    // Each block holds 512 eight-byte words, which is 4096 bytes. Every word is the block index
    // times a fixed constant plus its position. The last block is cut short: a size of 44 MiB +
    // 12345 ends with a 57-byte write.
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(512);
    for (std::uint64_t b = 0; b * 4096 < size; ++b) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = b * 0x9E3779B97F4A7C15ULL + i;
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(std::min<std::uint64_t>(4096, size - b * 4096)));
    }
  }

  // Shares the file at `path` alone with auto-accept and downloads it to `copy`.
  BrowserAnswer downloadShared(const std::filesystem::path& path, std::uint64_t size,
                               const std::filesystem::path& copy) {
    CrossFile file;
    file.name = path.filename().string();
    file.size = static_cast<std::int64_t>(size);
    file.path = path.string();
    share({file});
    setAutoAccept(true);
    EXPECT_EQ(prepare().status, 200);
    return fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + fileIds().at(0), "127.0.0.1",
                 copy.string());
  }

  BrowserAnswer prepare(const std::string& query = "", const std::string& from = "127.0.0.1") {
    return fetch("POST", "/api/Zephrin/v2/prepare-download" + query, from);
  }
  std::future<BrowserAnswer> prepareLater(const std::string& query = "",
                                          const std::string& from = "127.0.0.1") {
    // `query` and `from` are captured by value because the request runs on another thread after
    // this call returns.
    return std::async(std::launch::async, [this, query, from] { return prepare(query, from); });
  }
  void setPin(std::optional<std::string> pin) {
    onLoop([&] { server->setWebSendPin(pin); });
  }
  void setAutoAccept(bool on) {
    onLoop([&] { server->setWebSendAutoAccept(on); });
  }

  // Both fields are read in SetUp, so a derived constructor must set them.
  std::chrono::milliseconds ioTimeout{60'000};  // set before SetUp to shorten it
  SendControllerOptions controllerOptions;      // the same
  TempDir dir;
  // Time-outs in the controller move only when a test calls `clock.advance`.
  FakeClock clock;
  FileIoPool pool;
  CoreLoop loop;
  std::unique_ptr<TestServer> testServer;
  ServerService* server = nullptr;
  Notifier<SettingsState>* settings = nullptr;
  int port = 0;

 private:
  int _files = 0;
  // The counter is atomic because `fetch` may run on several threads at once.
  std::atomic<int> _requests{0};
};

}  // namespace kestrow::testing
