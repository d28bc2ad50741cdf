// The web share's routes against a real server on 127.0.0.1, driven by curl as a browser would.
// A second browser address is 127.0.0.2 (curl --interface), which the loopback range allows.

#include "core/net/server/send_controller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "core/i18n/locale_settings.h"
#include "core/net/security/tls_identity.h"
#include "core/runtime/resources.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using testing::runCommand;

// Result of one curl request: the status comes from curl's -w output, the headers from the -D dump
// keyed by lower-cased name, and the body is read back unless fetch was told to leave it in a
// file.
struct Answer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;

  // Parsing runs with exceptions off, so a body that is not JSON gives a discarded value instead
  // of throwing; message() then falls back to an empty string.
  Json json() const { return Json::parse(body, nullptr, false); }
  // Refusal bodies carry their reason in "message", such as "Invalid sessionId."; any other body,
  // or an object without that field, gives an empty string.
  std::string message() const {
    const Json j = json();
    return j.is_object() && j.contains("message") ? j["message"].get<std::string>() : std::string();
  }
  // Names must be passed lower-cased, because fetch lowers every header name before storing it; a
  // missing header gives an empty string.
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// A function-local static, so the security context is generated once per test process and shared
// by every test; tests compare its certificateHash with the fingerprint the server reports.
const StoredSecurityContext& identity() {
  static const StoredSecurityContext context = generateSecurityContext();
  return context;
}

std::shared_ptr<const Translations> englishTexts() {
  static const std::shared_ptr<const Translations> texts = [] {
    LocaleSettings locales(LocaleSettings::loadTables(resourcesDir() / "i18n"),
                           [] { return std::vector<PlatformLocale>{}; });
    locales.setLocale(AppLocale::en);
    return locales.currentTranslations();
  }();
  return texts;
}

// Peak resident memory of this process so far, in bytes.
std::size_t peakResidentBytes() {
  // VmHWM is reported in kB, hence the factor of 1024; 0 is returned when the line is not found.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind at position 0 is a prefix test, and stoull skips the spaces after "VmHWM:" and stops
    // at " kB". Example: "VmHWM:   20480 kB" gives 20480 * 1024 = 20971520 bytes.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

class SendControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop has to be running before SetUp reaches onLoop further down, since callSync waits
    // for the loop to run the function.
    loop.start();
    SettingsState initial;
    initial.alias = "Quiet Fox";
    initial.https = false;
    // Port 0 lets the OS choose a free port; the bound one is read back from the started state
    // further down.
    initial.port = 0;
    // The server and the controller both take the notifier by reference; settings is declared
    // before server, so it is destroyed after it.
    settings = std::make_unique<Notifier<SettingsState>>(initial);
    ServerServiceDependencies deps;
    deps.executor = loop.context().get_executor();
    deps.settings = settings.get();
    deps.identity = [] { return identity(); };
    deps.randomAlias = [] { return std::string("Random"); };
    // An empty client collection: none of these tests has the server make outgoing requests.
    deps.clients = [] { return std::shared_ptr<const HttpClientCollection>(); };
    deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
    deps.ownDevice = [] { return Device{}; };
    deps.bindAddress = "127.0.0.1";
    // ioTimeout and controllerOptions are read here, so subclasses must change them in their
    // constructors, which run before SetUp.
    deps.serverOptions.ioTimeout = ioTimeout;
    server = std::make_unique<ServerService>(std::move(deps));
    // The controller takes the file pool and the fake clock, so a PIN lockout can expire in the
    // tests by advancing the clock instead of sleeping.
    server->attachWebSend(std::make_shared<SendController>(
        *server, *settings,
        SendControllerPorts{.deviceInfo =
                                [] {
                                  return DeviceInfoResult{DeviceType::desktop, std::string("Linux")};
                                },
                            .deviceUuid = [] { return std::string("own-uuid"); },
                            .translations = [] { return englishTexts(); }},
        pool, clock, controllerOptions));
    // The state returned by the start holds the port the OS assigned in place of 0; fetch builds
    // every URL from it.
    port = onLoop([&] { return static_cast<int>(server->startServerFromSettings()->port); });
  }

  // The server is stopped and destroyed on the loop thread, where its work runs, and only then is
  // the loop stopped.
  void TearDown() override {
    onLoop([&] {
      server->stopServer();
      server.reset();
    });
    loop.stop();
  }

  template <class Fn>
  auto onLoop(Fn fn) -> std::invoke_result_t<Fn> {
    // callSync blocks the calling thread until fn has run on the loop and hands back its result,
    // which is why lambdas here can capture locals by reference.
    return loop.callSync(std::move(fn));
  }

  // Starts a new share with these items, replacing any earlier one. Auto-accept is taken from the
  // settings at this point (see the auto-accept test), so tests that switch it on by hand do so
  // after each share.
  void share(std::vector<CrossFile> items) {
    onLoop([&] { server->initializeWebSend(items); });
  }

  // The content goes to a unique f<n> file, while the display name is kept separately. A name may
  // therefore hold slashes or quotes that could never be a file name.
  CrossFile diskFile(const std::string& name, const std::string& content) {
    const fs::path path = dir.path() / ("f" + std::to_string(++_files));
    testing::writeFile(path, content);
    CrossFile file;
    file.name = name;
    file.size = static_cast<std::int64_t>(content.size());
    file.path = path.string();
    return file;
  }

  // The state is copied on the loop thread; it is nullopt when no server runs or no share is
  // active.
  std::optional<WebSendState> webShare() {
    return onLoop([&]() -> std::optional<WebSendState> {
      const auto& state = *server->state();
      return state ? state->webSendState : std::nullopt;
    });
  }

  std::vector<std::string> fileIds() {
    auto current = webShare();
    // The ids of the shared files in the order the share's file map lists them, or none when there
    // is no share.
    return current ? current->files.keys() : std::vector<std::string>{};
  }

  // Waits (without a fixed sleep) until the condition on the web share holds.
  void waitForShare(const std::function<bool(const WebSendState&)>& condition) {
    // Polls every 2 ms for up to 10 s. Once the deadline passes, ASSERT_LT fails the test and
    // returns from this helper.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      auto current = webShare();
      if (current && condition(*current)) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition not reached";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // A session that holds a response handler is a prepare-download request parked until the user
  // answers. count lets a test wait for a second address while the first address's session is
  // still listed.
  void waitForWaitingSession(const std::string& ip, int count = 1) {
    waitForShare([&](const WebSendState& s) {
      const auto* session = s.sessions.find(ip);
      return session && session->responseHandler && static_cast<int>(s.sessions.size()) >= count;
    });
  }

  // One request through curl, from `from` as the source address; the body goes to `output` when given.
  Answer fetch(const std::string& method, const std::string& pathAndQuery,
               const std::string& from = "127.0.0.1", const std::string& output = "") {
    // The thread id and an atomic counter keep the temporary file names apart when several
    // requests run at once through prepareLater.
    const std::string stem =
        (dir.path() / ("r" + std::to_string(::gettid()) + "-" + std::to_string(_requests.fetch_add(1))))
            .string();
    const std::string bodyFile = output.empty() ? stem + ".body" : output;
    // --interface sets the source address the server sees as the browser's IP. The Chrome-on-Linux
    // user agent becomes the session's "Chrome (Linux)" device info. -D dumps the headers to a
    // file, and -w prints only the status code.
    const std::string command =
        "curl -s -m 60 --interface " + from + " -X " + method +
        " -A 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0'" + " -D " + stem + ".head -o " + bodyFile +
        " -w '%{http_code}' 'http://127.0.0.1:" + std::to_string(port) + pathAndQuery + "'";
    Answer answer;
    // When curl gets no response, -w prints 000, so the status reads as 0.
    answer.status = std::atoi(runCommand(command).output.c_str());
    std::ifstream head(stem + ".head");
    std::string line;
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto colon = line.find(':');
      // The status line and the blank line after the headers have no colon, so they are skipped.
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Takes the value two characters after the colon, past ": ". A header name that repeats
      // keeps only its last value.
      answer.headers[name] = line.substr(colon + 2);
    }
    // With an output path, the body stays in that file for the caller to compare and is never
    // loaded into memory; this matters for the 1 GiB download.
    if (output.empty()) {
      std::ifstream in(bodyFile, std::ios::binary);
      answer.body.assign(std::istreambuf_iterator<char>(in), {});
      fs::remove(bodyFile);
    }
    fs::remove(stem + ".head");
    return answer;
  }

  // A file whose every 4 KiB block differs, so a repeated or skipped piece shows.
  static void writePattern(const fs::path& path, std::uint64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(512);
    for (std::uint64_t b = 0; b * 4096 < size; ++b) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] = b * 0x9E3779B97F4A7C15ULL + i;
      // The words are written in host byte order; the file and its copy are compared on the same
      // machine.
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(std::min<std::uint64_t>(4096, size - b * 4096)));
    }
  }

  // Shares the file at `path` alone with auto-accept and downloads it to `copy`.
  Answer downloadShared(const fs::path& path, std::uint64_t size, const fs::path& copy) {
    // The CrossFile is built by hand so that the large pattern file is shared in place, with no
    // copy.
    CrossFile file;
    file.name = path.filename().string();
    file.size = static_cast<std::int64_t>(size);
    file.path = path.string();
    share({file});
    // Set after share, since share takes auto-accept from the settings; with it on, prepare
    // answers at once and no one has to accept.
    setAutoAccept(true);
    EXPECT_EQ(prepare().status, 200);
    return fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + fileIds().at(0), "127.0.0.1",
                 copy.string());
  }

  // The query carries the optional sessionId and pin.
  Answer prepare(const std::string& query = "", const std::string& from = "127.0.0.1") {
    return fetch("POST", "/api/Zephrin/v2/prepare-download" + query, from);
  }
  // Without auto-accept the request blocks until the user accepts or declines, so it runs on its
  // own thread. The future owns copies of query and from.
  std::future<Answer> prepareLater(const std::string& query = "", const std::string& from = "127.0.0.1") {
    return std::async(std::launch::async, [this, query, from] { return prepare(query, from); });
  }
  void setPin(std::optional<std::string> pin) {
    onLoop([&] { server->setWebSendPin(pin); });
  }
  void setAutoAccept(bool on) {
    onLoop([&] { server->setWebSendAutoAccept(on); });
  }

  // Defaults to 60 s; StalledDownloadTest shortens it in its constructor.
  std::chrono::milliseconds ioTimeout{60'000};  // set before SetUp to shorten it
  SendControllerOptions controllerOptions;      // the same
  testing::TempDir dir;
  FakeClock clock;
  FileIoPool pool;
  CoreLoop loop;
  std::unique_ptr<Notifier<SettingsState>> settings;
  std::unique_ptr<ServerService> server;
  int port = 0;

 private:
  int _files = 0;
  // Atomic because fetch runs on the test thread and on prepareLater threads at the same time.
  std::atomic<int> _requests{0};
};

// With no share active, the page and scripts get a 403 HTML page, and images get a 403 with an
// empty body under the HTML type. The texts and prepare routes report that web send is not
// initialized. Download checks the sessionId first: a named but unknown session gets 403, and no
// sessionId at all gets 400.
TEST_F(SendControllerTest, every_route_refuses_while_the_web_share_is_off) {
  const auto page = fetch("GET", "/");
  EXPECT_EQ(page.status, 403);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("403"), std::string::npos);
  // Each script gets the very same 403 page body as "/".
  for (const char* script : {"/main.js", "/swiper.js", "/qrcode.js"}) {
    const auto answer = fetch("GET", script);
    EXPECT_EQ(answer.status, 403) << script;
    EXPECT_EQ(answer.body, page.body) << script;
  }
  for (const auto& image : SendController::imagePaths()) {
    const auto answer = fetch("GET", image);
    EXPECT_EQ(answer.status, 403) << image;
    EXPECT_EQ(answer.body, "") << image;
    EXPECT_EQ(answer.header("content-type"), "text/html; charset=utf-8") << image;
  }
  // Each row gives the method, path, expected status and JSON "message".
  const struct {
    const char* method;
    const char* path;
    int status;
    const char* message;
  } refusals[] = {
      {"GET", "/i18n.json", 403, "Web send not initialized."},
      {"POST", "/api/Zephrin/v2/prepare-download", 403, "Web send not initialized."},
      {"GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=x", 403, "Invalid sessionId."},
      {"GET", "/api/Zephrin/v2/download", 400, "Missing sessionId."},
  };
  for (const auto& r : refusals) {
    const auto answer = fetch(r.method, r.path);
    EXPECT_EQ(answer.status, r.status) << r.path;
    EXPECT_EQ(answer.message(), r.message) << r.path;
  }
}

// While a share is active, the page goes out with a Content-Security-Policy that starts from no
// sources, allows scripts only from the server itself and inline styles only by hash. The scripts,
// the images and the English texts are served as well.
TEST_F(SendControllerTest, page_scripts_images_and_texts_are_served_with_a_strict_policy_while_sharing) {
  share({diskFile("a.txt", "a")});
  const auto page = fetch("GET", "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  const auto policy = page.header("content-security-policy");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'sha256-"), std::string::npos) << policy;
  // No "unsafe" anywhere, so neither 'unsafe-inline' nor 'unsafe-eval' is allowed.
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
  EXPECT_EQ(page.header("x-content-type-options"), "nosniff");

  for (const char* script : {"/main.js", "/swiper.js", "/qrcode.js"}) {
    const auto answer = fetch("GET", script);
    EXPECT_EQ(answer.status, 200) << script;
    EXPECT_EQ(answer.header("content-type"), "text/javascript; charset=utf-8") << script;
    EXPECT_FALSE(answer.body.empty()) << script;
  }
  for (const auto& image : SendController::imagePaths()) {
    const auto answer = fetch("GET", image);
    EXPECT_EQ(answer.status, 200) << image;
    // The GIF too goes out with the PNG type; browsers read the format from the bytes.
    EXPECT_EQ(answer.header("content-type"), "image/png; charset=utf-8") << image;
    EXPECT_GT(answer.body.size(), 8u) << image;
  }
  // The image count is fixed here, so adding or dropping an image route fails the test.
  EXPECT_EQ(SendController::imagePaths().size(), 19u);

  const auto texts = fetch("GET", "/i18n.json");
  ASSERT_EQ(texts.status, 200);
  // ordered_json keeps the keys in the order they were sent, so the check below covers their order
  // as well as their names, spelled exactly as the page expects.
  const auto json = nlohmann::ordered_json::parse(texts.body);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  const std::vector<std::string> expected = {
      "waiting",      "enterPin",    "invalidPin",   "tooManyAttempts", "rejected",     "files",
      "fileName",     "size",        "srcollTitle1", "srcollDesc1",     "srcollTitle2", "srcollDesc2",
      "srcollTitle3", "srcollDesc3", "qrcodeText1",  "qrcodeText2",     "qrcodeText3",  "qrcodeText4",
      "tipDesc1",     "tipDesc2",    "sureBtn",      "sureFiles",       "language"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(json["waiting"], "Waiting for response...");  // a link to another section, resolved
  EXPECT_EQ(json["enterPin"], "Enter PWD");
  EXPECT_EQ(json["language"], "2");
}

// Without auto-accept, prepare-download stays open until the user accepts. Meanwhile the server
// lists a session keyed by the browser's address, with its device info taken from the user agent.
TEST_F(SendControllerTest, a_request_waits_for_the_user_and_accept_gives_the_file_list) {
  share({diskFile("one.txt", "1"), diskFile("two.txt", "22")});
  auto request = prepareLater();
  waitForWaitingSession("127.0.0.1");
  const auto waiting = webShare()->sessions.at("127.0.0.1");
  EXPECT_EQ(waiting.ip, "127.0.0.1");
  EXPECT_EQ(waiting.deviceInfo, "Chrome (Linux)");
  // A 100 ms probe showing that the request is still open before the accept.
  EXPECT_EQ(request.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

  onLoop([&] { server->acceptWebSendRequest("127.0.0.1"); });
  const auto answer = request.get();
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto json = answer.json();
  EXPECT_EQ(json["sessionId"], "127.0.0.1");
  EXPECT_EQ(json["info"]["alias"], "Quiet Fox");
  EXPECT_EQ(json["info"]["version"], "2.1");
  EXPECT_EQ(json["info"]["fingerprint"], identity().certificateHash);
  EXPECT_EQ(json["info"]["download"], true);
  EXPECT_EQ(json["info"]["id"], "own-uuid");
  std::vector<std::string> names;
  for (const auto& [id, file] : json["files"].items()) {
    EXPECT_EQ(file["id"], id);
    names.push_back(file["fileName"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"one.txt", "two.txt"}));
  // After the answer the session remains but no longer holds a response handler.
  EXPECT_FALSE(webShare()->sessions.at("127.0.0.1").responseHandler);

  // The same browser comes back with its session id: no PIN, no question.
  setPin("4321");
  // The sessionId equals the requester's own address, so the answer comes at once, even though a
  // PIN is now set.
  const auto again = prepare("?sessionId=127.0.0.1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json()["files"].size(), 2u);
  // Another address naming that session goes through the PIN check and gets a session of its own.
  EXPECT_EQ(prepare("?sessionId=127.0.0.1", "127.0.0.2").status, 401);
  // With the right PIN the second address waits for the user again; count 2 because the first
  // address's session is still there.
  auto other = prepareLater("?sessionId=127.0.0.1&pin=4321", "127.0.0.2");
  waitForWaitingSession("127.0.0.2", 2);
  onLoop([&] { server->acceptWebSendRequest("127.0.0.2"); });
  EXPECT_EQ(other.get().json()["sessionId"], "127.0.0.2");
}

// A decline answers the waiting request with 403 and removes its session, leaving no sessions.
TEST_F(SendControllerTest, a_declined_request_is_rejected_and_its_session_removed) {
  share({diskFile("one.txt", "1")});
  auto request = prepareLater();
  waitForWaitingSession("127.0.0.1");
  onLoop([&] { server->declineWebSendRequest("127.0.0.1"); });
  const auto answer = request.get();
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(answer.message(), "File transfer rejected.");
  EXPECT_TRUE(webShare()->sessions.empty());
}

// A second request from the same address replaces the session's response handler. The first
// request is answered as rejected, and only the second gets the later accept.
TEST_F(SendControllerTest, a_newer_request_of_an_address_ends_the_earlier_wait_and_takes_the_answer) {
  share({diskFile("one.txt", "1")});
  auto first = prepareLater();
  waitForWaitingSession("127.0.0.1");
  const auto firstChannel = webShare()->sessions.at("127.0.0.1").responseHandler;
  auto second = prepareLater();
  waitForShare([&](const WebSendState& s) {
    const auto* session = s.sessions.find("127.0.0.1");
    // The handler is compared with the first one, so the wait ends only once the newer request has
    // taken the session.
    return session && session->responseHandler && session->responseHandler != firstChannel;
  });
  ASSERT_EQ(first.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto earlier = first.get();
  EXPECT_EQ(earlier.status, 403);
  EXPECT_EQ(earlier.message(), "File transfer rejected.");
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  onLoop([&] { server->acceptWebSendRequest("127.0.0.1"); });
  EXPECT_EQ(second.get().status, 200);
  EXPECT_EQ(webShare()->sessions.size(), 1u);
}

// A missing or wrong PIN gets 401, and five wrong guesses lock that address out with 429, even for
// the right PIN. Another address is not affected, and the lock ends once the fake clock passes a
// minute.
TEST_F(SendControllerTest, a_wrong_pin_is_refused_and_five_lock_the_address_out_for_a_minute) {
  share({diskFile("one.txt", "1")});
  setPin("2580");
  setAutoAccept(true);
  EXPECT_EQ(prepare().status, 401);
  EXPECT_EQ(prepare().message(), "Invalid pin.");
  for (int i = 0; i < 5; ++i) {
    const auto answer = prepare("?pin=1111");
    EXPECT_EQ(answer.status, 401) << i;
    EXPECT_EQ(answer.message(), "Invalid pin.");
  }
  const auto locked = prepare("?pin=2580");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.message(), "Too many attempts.");
  // Another address is not held by this one's wrong guesses.
  EXPECT_EQ(prepare("?pin=2580", "127.0.0.2").status, 200);
  // The clock is fake, so the lockout ends without any real wait; 61 s is just past the minute.
  clock.advance(std::chrono::seconds(61));
  EXPECT_EQ(prepare("?pin=2580").status, 200);
}

// Auto-accept from the settings is copied into the share when it starts. A server restart drops
// the share and ends any request still waiting.
TEST_F(SendControllerTest, auto_accept_answers_at_once_and_a_server_restart_ends_the_share) {
  settings->update([](SettingsState& s) { s.shareViaLinkAutoAccept = true; });
  share({diskFile("one.txt", "1")});
  EXPECT_TRUE(webShare()->autoAccept);
  const auto answer = prepare();
  EXPECT_EQ(answer.status, 200);
  EXPECT_FALSE(webShare()->sessions.at("127.0.0.1").responseHandler);

  // A request left waiting ends with the server; the next start has no share.
  setAutoAccept(false);
  auto waiting = prepareLater("", "127.0.0.2");
  waitForWaitingSession("127.0.0.2", 2);
  // The restart binds to a free port again, so the port used by fetch is refreshed.
  port = onLoop([&] { return static_cast<int>(server->restartServerFromSettings()->port); });
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Only non-200 is required: the waiting request may end with an error status or with no response
  // at all (status 0).
  EXPECT_NE(waiting.get().status, 200);
  EXPECT_FALSE(webShare());
  EXPECT_EQ(fetch("GET", "/").status, 403);
}

// A download needs an accepted session named by the requester's own address and a file id from the
// share.
TEST_F(SendControllerTest, download_checks_the_session_the_address_and_the_file) {
  // The display name holds a slash, a space and quotes; the Content-Disposition check below shows
  // them sent as "-", %20 and %22.
  share({diskFile("a/b \"c\".txt", "hello web"), diskFile("second.bin", std::string(3000, 'x'))});
  setAutoAccept(true);
  ASSERT_EQ(prepare().status, 200);
  const auto ids = fileIds();
  const std::string base = "/api/Zephrin/v2/download?sessionId=127.0.0.1";

  const auto file = fetch("GET", base + "&fileId=" + ids[0]);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "hello web");
  EXPECT_EQ(file.header("content-type"), "application/octet-stream");
  EXPECT_EQ(file.header("content-length"), "9");
  EXPECT_EQ(file.header("content-disposition"), "attachment; filename=\"a-b%20%22c%22.txt\"");
  EXPECT_EQ(fetch("GET", base + "&fileId=" + ids[1]).body, std::string(3000, 'x'));

  const struct {
    std::string path;
    std::string from;
    int status;
    const char* message;
  } refusals[] = {
      {base + "&fileId=" + ids[0], "127.0.0.2", 403, "Invalid sessionId."},
      {"/api/Zephrin/v2/download?sessionId=127.0.0.2&fileId=" + ids[0], "127.0.0.2", 403,
       "Invalid sessionId."},
      {base, "127.0.0.1", 400, "Missing fileId."},
      {base + "&fileId=nope", "127.0.0.1", 403, "Invalid fileId."},
  };
  for (const auto& r : refusals) {
    const auto answer = fetch("GET", r.path, r.from);
    EXPECT_EQ(answer.status, r.status) << r.path << " from " << r.from;
    EXPECT_EQ(answer.message(), r.message) << r.path << " from " << r.from;
  }

  // A session that still waits for the user may not download.
  setAutoAccept(false);
  auto waiting = prepareLater("", "127.0.0.2");
  waitForWaitingSession("127.0.0.2", 2);
  // A session still waiting for the user has no right to download yet.
  EXPECT_EQ(fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.2&fileId=" + ids[0], "127.0.0.2").status,
            403);
  onLoop([&] { server->declineWebSendRequest("127.0.0.2"); });
  EXPECT_EQ(waiting.get().status, 403);
}

// A text item lives in memory, with no path. It carries a "preview" only when it is the share's
// single item, and its download serves the same bytes.
TEST_F(SendControllerTest, a_shared_text_is_previewed_only_when_it_is_shared_alone) {
  CrossFile text;
  text.name = "note.txt";
  text.fileType = FileType::text;
  text.bytes = SharedBytes::fromText("hi there");
  text.size = 8;
  share({text});
  setAutoAccept(true);
  auto files = prepare().json()["files"];
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin().value()["preview"], "hi there");
  const auto id = fileIds()[0];
  EXPECT_EQ(fetch("GET", "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + id).body, "hi there");

  // A new share replaces the first one, and auto-accept is switched on again after it.
  share({text, diskFile("other.bin", "o")});
  setAutoAccept(true);
  files = prepare().json()["files"];
  ASSERT_EQ(files.size(), 2u);
  for (const auto& [id2, file] : files.items())
    EXPECT_FALSE(file.contains("preview") && !file["preview"].is_null());
}

// Downloads a 1 GiB pattern file to a copy on disk and checks the copy byte for byte; peak
// resident memory may grow by less than 16 MiB during the download.
TEST_F(SendControllerTest, a_file_of_one_gib_downloads_byte_exact_with_flat_memory) {
  const fs::path big = dir.path() / "big.bin";
  writePattern(big, 1ULL << 30);
  // VmHWM is a peak, so it already includes what writePattern used; the difference counts only
  // growth beyond that earlier peak.
  const std::size_t before = peakResidentBytes();
  const fs::path copy = dir.path() / "copy.bin";
  const auto answer = downloadShared(big, 1ULL << 30, copy);
  const std::size_t after = peakResidentBytes();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("content-length"), std::to_string(1LL << 30));
  ASSERT_EQ(fs::file_size(copy), 1ULL << 30);
  // cmp prints nothing when the files match, and "same" is echoed only when it exits with 0.
  EXPECT_EQ(runCommand("cmp " + big.string() + " " + copy.string() + " && echo same").output, "same\n");
  EXPECT_LT(after - before, 16u * 1024 * 1024) << "peak grew by " << (after - before) / 1024 << " KiB";
}

TEST_F(SendControllerTest, a_file_not_in_the_page_cache_downloads_byte_exact_while_the_pool_reads_ahead) {
  const fs::path cold = dir.path() / "cold.bin";
  constexpr std::uint64_t size = (44ULL << 20) + 12345;  // windows and a short tail
  writePattern(cold, size);
  {
    // Out of the page cache, so each window after the first is read ahead by the pool.
    const int fd = ::open(cold.c_str(), O_RDONLY);
    // fdatasync comes first because pages that are still dirty cannot be dropped by
    // POSIX_FADV_DONTNEED.
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  const fs::path copy = dir.path() / "cold-copy.bin";
  const auto answer = downloadShared(cold, size, copy);
  EXPECT_EQ(answer.status, 200);
  ASSERT_EQ(fs::file_size(copy), size);
  EXPECT_EQ(runCommand("cmp " + cold.string() + " " + copy.string() + " && echo same").output, "same\n");
}

// A browser that stops reading part-way through a download: each wait for it may last the server's
// I/O time, not longer, and nothing else holds the connection open.
class StalledDownloadTest : public SendControllerTest {
 protected:
  // Runs before SetUp, so the server is built with a 300 ms I/O timeout.
  StalledDownloadTest() { ioTimeout = std::chrono::milliseconds(300); }
};

// A reader that stops part-way must not hold the connection. The server has to close or reset it
// once its I/O timeout passes, having sent far less than the whole file.
TEST_F(StalledDownloadTest, a_download_whose_reader_stops_is_dropped_after_the_io_time) {
  constexpr std::uint64_t size = 256ULL << 20;
  const fs::path big = dir.path() / "sparse.bin";
  { std::ofstream(big, std::ios::binary).put('x'); }
  fs::resize_file(big, size);
  CrossFile file;
  file.name = "sparse.bin";
  file.size = static_cast<std::int64_t>(size);
  file.path = big.string();
  share({file});
  setAutoAccept(true);
  ASSERT_EQ(prepare().status, 200);

  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // A small receive buffer limits what the kernel queues on the client side, so the server's
  // writes block soon after the reader stops.
  const int small = 64 * 1024;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + fileIds()[0] +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));

  // Reads nothing for longer than the I/O time, then drains what was queued before the server gave up.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // A 10 s receive timeout keeps recv from hanging. If it fires, recv returns -1 with EAGAIN,
  // which the check below treats as a connection left open.
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::uint64_t received = 0;
  std::vector<char> buffer(1 << 20);
  ssize_t n = 0;
  while ((n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0) received += static_cast<std::uint64_t>(n);
  // n == 0 is an orderly close and ECONNRESET a reset; either means the server dropped the
  // connection.
  const int error = n < 0 ? errno : 0;
  ::close(fd);
  EXPECT_TRUE(n == 0 || error == ECONNRESET) << "the connection stayed open: " << std::strerror(error);
  // The bound is a quarter of 256 MiB, 64 MiB; only what was in flight before the server gave up
  // may arrive.
  EXPECT_LT(received, size / 4) << "the server went on sending after the reader stopped";
}

}  // namespace
}  // namespace kestrow

namespace kestrow {
namespace {

// Browsers that the person never answers: each waits a short time here, and only one at once.
class WaitingRequestTest : public SendControllerTest {
 protected:
  // Set in the constructor so SetUp passes them to the controller: waits end after 300 ms, and
  // only one request may wait at a time.
  WaitingRequestTest() {
    controllerOptions.waitingTimeout = std::chrono::milliseconds(300);
    controllerOptions.maxWaitingRequests = 1;
  }
};

// While one request waits, another address is turned away with 503. The waiting one ends after the
// 300 ms timeout with the same answer as a decline, and its session leaves the list.
TEST_F(WaitingRequestTest, an_unanswered_request_ends_as_declined_and_only_so_many_wait_at_once) {
  share({diskFile("one.txt", "1")});
  auto waiting = prepareLater();
  waitForWaitingSession("127.0.0.1");
  // Called directly rather than through prepareLater, since the refusal is expected at once.
  const auto refused = prepare("", "127.0.0.2");
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.message(), "Too many requests waiting.");

  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto answer = waiting.get();
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(answer.message(), "File transfer rejected.");
  EXPECT_TRUE(webShare()->sessions.empty()) << "the request left the person's screen";
}

}  // namespace
}  // namespace kestrow
