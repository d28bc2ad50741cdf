#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <any>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/composition/transfer_feature.h"
#include "core/net/http/http_client.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/selected_receiving_files_notifier.h"
#include "core/net/server/receive_controller.h"
#include "core/net/server/server_service.h"
#include "core/runtime/logger.h"
#include "receive_test_support.h"
#include "support/fake_ui_port.h"
#include "support/tab_recorder.h"

namespace kestrow::receivetest {

// The records logged while it lives, at every level.
class LogCapture {
 public:
  LogCapture() : _threshold(LogRoot::threshold()) {
    LogRoot::setThreshold(LogLevel::fine);
    _sink = LogRoot::addSink([this](const LogRecord& record) {
      std::lock_guard lock(_mutex);
      _records.push_back(record);
    });
  }
  ~LogCapture() {
    LogRoot::removeSink(_sink);
    LogRoot::setThreshold(_threshold);
  }
  std::vector<LogRecord> records() const {
    std::lock_guard lock(_mutex);
    return _records;
  }
  // The records of `level` whose message starts with `start`.
  std::vector<LogRecord> find(LogLevel level, const std::string& start) const {
    std::vector<LogRecord> out;
    for (const auto& record : records()) {
      if (record.level == level && record.message.rfind(start, 0) == 0) out.push_back(record);
    }
    return out;
  }

 private:
  LogLevel _threshold;
  int _sink = 0;
  mutable std::mutex _mutex;
  std::vector<LogRecord> _records;
};

struct HttpAnswer {
  int status = 0;
  std::string body;
  Json json() const { return body.empty() ? Json() : Json::parse(body, nullptr, false); }
  std::string message() const {
    const Json j = json();
    return j.is_object() && j.contains("message") ? j["message"].get<std::string>() : std::string();
  }
};

// A whole receiving side on 127.0.0.1: the server service with the receive routes, real files in a
// temporary destination, and recording fakes for the screens and the other holders.
class ReceiveSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.start();
    SettingsState initial;
    initial.alias = "Receiver";
    initial.https = false;
    initial.port = 0;
    settings = std::make_unique<Notifier<SettingsState>>(initial);
    discoveryClient =
        createHttpClient(std::chrono::seconds(2), std::nullopt, nullptr, std::chrono::seconds(3));

    ServerServiceDependencies deps;
    deps.executor = loop.context().get_executor();
    deps.settings = settings.get();
    deps.identity = [this] { return identity; };
    deps.randomAlias = [] { return std::string("Random"); };
    deps.clients = [] { return std::shared_ptr<const HttpClientCollection>(); };
    deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
    deps.ownDevice = [] { return Device{}; };
    deps.bindAddress = "127.0.0.1";
    server = std::make_unique<ServerService>(std::move(deps));

    receive = std::make_unique<ReceiveFeature>(
        ReceiveFeatureDeps{.executor = loop.context().get_executor(),
                           .server = *server,
                           .settings = *settings,
                           .ports = ports,
                           .ui = ui,
                           .tabs = tabs,
                           .pool = pool,
                           .fireEvent =
                               [this](AnyEvent event) {
                                 events.push_back(event.name);
                                 payloads.push_back(std::move(event.payload));
                               }},
        clock, options);
    controller = &receive->controller();
    port = onLoop([&] { return static_cast<int>(server->startServerFromSettings()->port); });
  }

  void TearDown() override {
    onLoop([&] {
      if (server) server->stopServer();
    });
    // Handlers still under way hold the controller: it goes with the server once the loop has
    // stopped, before anything it uses.
    loop.stop();
    receive.reset();
    server.reset();
  }

  template <class Fn>
  auto onLoop(Fn fn) -> std::invoke_result_t<Fn> {
    return loop.callSync(std::move(fn));
  }

  void setSettings(const std::function<void(SettingsState&)>& change) {
    onLoop([&] { settings->update(change); });
  }

  std::optional<ReceiveSessionState> session() {
    return onLoop([&]() -> std::optional<ReceiveSessionState> {
      const auto& state = *server->state();
      return state ? state->session : std::nullopt;
    });
  }

  // Waits (without a fixed sleep) until the condition holds on the loop.
  void waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!onLoop(condition)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition not reached";
      std::this_thread::yield();
    }
  }

  // POSTs through curl; `dataFile` is sent as the body when given.
  HttpAnswer post(const std::string& pathAndQuery, const std::string& body = "",
                  const std::string& extra = "") {
    const fs::path bodyFile =
        destination.path().parent_path() /
        ("kestrow-body-" + std::to_string(::getpid()) + "-" + std::to_string(++_bodies));
    writeFile(bodyFile, body);
    const std::string command = "curl -s -k -m 20 -o - -w '\\n%{http_code}' -X POST " + extra +
                                " --data-binary @" + bodyFile.string() + " '" + scheme +
                                "://127.0.0.1:" + std::to_string(port) + pathAndQuery + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      ::pclose(pipe);
    }
    fs::remove(bodyFile);
    HttpAnswer answer;
    const auto newline = output.rfind('\n');
    if (newline == std::string::npos) return answer;
    answer.status = std::atoi(output.c_str() + newline + 1);
    answer.body = output.substr(0, newline);
    return answer;
  }

  // A plain connection to the server; -1 when it cannot connect.
  int connectToServer() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Sends raw bytes and reads the answer until the server closes or answers; the write side is shut
  // after sending, as a sender that dies mid-upload does.
  std::string raw(const std::string& bytes) {
    const int fd = connectToServer();
    if (fd < 0) return {};
    (void)!::write(fd, bytes.data(), bytes.size());
    ::shutdown(fd, SHUT_WR);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
  }

  // An offer of files given as (id, name, size), optionally with a text preview on the first.
  static std::string offer(const std::vector<std::tuple<std::string, std::string, std::int64_t>>& files,
                           std::optional<std::string> preview = std::nullopt, std::string fileType = "") {
    Json info = {{"alias", "Sender"},           {"version", "2.1"},
                 {"deviceModel", "Linux"},      {"deviceType", "desktop"},
                 {"fingerprint", "SENDERHASH"}, {"port", 1},
                 {"protocol", "http"},          {"download", false}};
    Json map = Json::object();
    for (const auto& [id, name, size] : files) {
      Json file = {{"id", id},
                   {"fileName", name},
                   {"size", size},
                   {"fileType", fileType.empty() ? "application/octet-stream" : fileType}};
      if (preview) file["preview"] = *preview;
      map[id] = file;
    }
    return Json{{"info", info}, {"files", map}}.dump();
  }

  HttpAnswer uploadV2(const std::string& sessionId, const std::string& fileId, const std::string& token,
                      const std::string& body, const std::string& extra = "") {
    return post("/api/Zephrin/v2/upload?sessionId=" + sessionId + "&fileId=" + fileId + "&token=" + token,
                body, extra);
  }

  // A connection of the test's own, which writes the start of a v2 upload (its head and the first
  // `sent` bytes of `body`) and leaves the rest to the test. -1 when it cannot connect.
  int startUploadV2(const std::string& sessionId, const std::string& fileId, const std::string& token,
                    const std::string& body, std::size_t sent) {
    const int fd = connectToServer();
    if (fd < 0) return -1;
    const std::string head =
        "POST /api/Zephrin/v2/upload?sessionId=" + sessionId + "&fileId=" + fileId + "&token=" + token +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body.substr(0, sent);
    if (::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Runs `start` and returns once the receiver has begun saving a file of the given offered name.
  void whenSaving(const std::string& offeredName, const std::function<void()>& start) {
    std::atomic<bool> saving = false;
    const LogLevel threshold = LogRoot::threshold();
    LogRoot::setThreshold(LogLevel::fine);
    const int sink = LogRoot::addSink([&](const LogRecord& record) {
      if (record.message.rfind("Saving " + offeredName + " to ", 0) == 0) saving = true;
    });
    start();
    waitUntil([&] { return saving.load(); });
    LogRoot::removeSink(sink);
    LogRoot::setThreshold(threshold);
  }

  static Json selectionOf(const std::vector<std::pair<std::string, std::string>>& chosen) {
    Json out = Json::object();
    for (const auto& [id, name] : chosen) out[id] = name;
    return out;
  }

  // The receive side's other holders: the test's favourites, directories and sending sessions, and
  // records of what was reported.
  class RecordingPorts final : public ReceivePorts {
   public:
    explicit RecordingPorts(ReceiveSessionTest& test) : _test(test) {}
    std::vector<FavoriteDevice> favorites() override { return _test.favorites; }
    bool fingerprintProven(const HttpRequest&, const std::string&) override {
      return _test.provenFingerprints.load();
    }
    void addReceiveHistory(const AddHistoryEntryAction& entry) override { _test.history.push_back(entry); }
    void setProgress(const std::string& f, const std::string& s, double p) override {
      _test.progress.setProgress(f, s, p);
      _test.progressReports.push_back(p);
    }
    void removeProgress(const std::string& s) override { _test.progress.removeSession(s); }
    void setReceiveSelection(const std::vector<FileDto>& files) override { _test.selection.setFiles(files); }
    std::string defaultDestination() override { return _test.destination.path().string(); }
    std::string cacheDirectory() override { return (_test.destination.path() / ".cache").string(); }
    std::shared_ptr<const HttpClient> discoveryClient() override { return _test.discoveryClient; }
    std::vector<SendSessionState> sendSessions() override { return _test.sendSessions; }
    void cancelSendSessionByReceiver(const std::string& id) override { _test.cancelledSends.push_back(id); }
    void sendFileMsg(const std::string& path, const std::string& name, const Device&) override {
      _test.chatFiles.push_back(path + "|" + name);
    }

   private:
    ReceiveSessionTest& _test;
  };

  // Idle sessions are looked at often; whether one is idle is up to the fake clock. A fixture of its
  // own may change the options in its constructor.
  ReceiveOptions options{.idleCheckInterval = std::chrono::milliseconds(10)};
  CoreLoop loop;
  FileIoPool pool{2};
  FakeClock clock;
  TempDir destination;
  std::unique_ptr<Notifier<SettingsState>> settings;
  std::unique_ptr<ServerService> server;
  std::unique_ptr<ReceiveFeature> receive;
  ReceiveController* controller = nullptr;
  std::shared_ptr<const HttpClient> discoveryClient;
  testing::FakeUiPort ui;
  ProgressNotifier progress;
  SelectedReceivingFilesNotifier selection;
  std::vector<FavoriteDevice> favorites;
  std::vector<AddHistoryEntryAction> history;
  std::vector<double> progressReports;
  std::vector<SendSessionState> sendSessions;
  std::vector<std::string> cancelledSends;
  std::vector<std::string> chatFiles;
  std::vector<std::string> events;
  std::vector<std::any> payloads;
  StoredSecurityContext identity{.certificateHash = "OWNHASH"};
  std::string scheme = "http";
  testing::TabRecorder tabs;
  std::atomic<bool> provenFingerprints{false};
  RecordingPorts ports{*this};
  int port = 0;

 private:
  int _bodies = 0;
};

}  // namespace kestrow::receivetest
