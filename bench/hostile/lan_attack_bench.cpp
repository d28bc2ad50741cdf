// Answer times of an honest device while a handful of LAN addresses attack the receiver: the real
// server with the receive and web share routes on 127.0.0.1 (quick save on), attackers from
// 127.0.16.0/24 and up, the honest device on 127.0.0.3. Prints one line per attack: the slowest of
// several honest requests and the status they got. The connection table is the one a desktop's
// usual 1024 descriptors give (448), and the window an upload's rate is taken over and the stall
// limit are 5 s instead of 30 s and 3 min, so that a run takes about a minute.
//
//   kestrow_bench_hostile_lan

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/model/cross_file.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/headless_app.h"
#include "support/silent_ui.h"
#include "support/source_socket.h"

namespace fs = std::filesystem;
using namespace kestrow;
using testing::connectFrom;
using testing::sendAll;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Each report times this many honest exchanges, one after another, and prints the slowest beside
// every status.
constexpr int probes = 5;
const std::string honest = "127.0.0.3";
const std::string offerPath = "/api/Zephrin/v2/prepare-upload";

std::string attacker(int i) {
  return fmt::format("127.0.{}.{}", 16 + i / 256, i % 256);
}

// Reads until the peer closes (or 5 s pass); the status line's code, 0 for none.
int readStatus(int fd, std::size_t headOnly = 0) {
  std::string data;
  char buffer[64 * 1024];
  // recv returns 0 when the peer closes and a negative value on error; both end the read.
  for (;;) {
    const auto n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    // With headOnly set, reading stops once the blank line after the head has arrived, so a long
    // or endless body is not waited for.
    if (headOnly && data.find("\r\n\r\n") != std::string::npos) break;
  }
  // Only a reply that begins with "HTTP/1.1 " counts. atoi then reads the digits after that
  // 9-character prefix, so "HTTP/1.1 409 Conflict" gives 409; anything else gives 0.
  return data.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(data.c_str() + 9) : 0;
}

// Every request carries Connection: close and a Content-Length, 0 when there is no body, so the
// server's close marks the end of the answer.
std::string request(const std::string& method, const std::string& target, const std::string& body = {}) {
  return fmt::format("{} {} HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: {}\r\n\r\n{}", method,
                     target, body.size(), body);
}

// One exchange's wall-clock time in milliseconds and the status it returned.
struct Timed {
  double millis = 0;
  int status = 0;
};

Timed timed(const std::function<int()>& exchange) {
  const auto start = SteadyClock::now();
  const int status = exchange();
  return {std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count(), status};
}

// The body of the answer to `text` sent from `source`.
std::string answerBody(const std::string& source, int port, const std::string& text) {
  const int fd = connectFrom(source, port, std::chrono::seconds(5));
  if (fd < 0) return {};
  sendAll(fd, text);
  std::string data;
  char buffer[16 * 1024];
  // Reads until the peer closes or an error, then splits off the head.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    data.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  const auto start = data.find("\r\n\r\n");
  // An answer without a blank line after its head gives an empty body. Callers parse with
  // exceptions off, so that case yields a non-object value.
  return start == std::string::npos ? std::string() : data.substr(start + 4);
}

// Returns 0 when the connection cannot be made. Otherwise it returns readStatus's code, from the
// honest address unless another source is given.
int plainExchange(int port, const std::string& text, std::size_t headOnly = 0,
                  const std::string& source = honest) {
  const int fd = connectFrom(source, port, std::chrono::seconds(5));
  if (fd < 0) return 0;
  sendAll(fd, text);
  const int status = readStatus(fd, headOnly);
  ::close(fd);
  return status;
}

int tlsExchange(int port, const std::string& text) {
  const int fd = connectFrom(honest, port, std::chrono::seconds(5));
  if (fd < 0) return 0;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* tls = SSL_new(context);
  SSL_set_fd(tls, fd);
  int status = 0;
  // Only the first record SSL_read returns is looked at; a reply longer than 9 bytes has its code
  // read from offset 9.
  if (SSL_connect(tls) == 1 && SSL_write(tls, text.data(), static_cast<int>(text.size())) > 0) {
    char buffer[4096];
    const int n = SSL_read(tls, buffer, sizeof buffer);
    if (n > 9) status = std::atoi(buffer + 9);
  }
  SSL_free(tls);
  SSL_CTX_free(context);
  ::close(fd);
  return status;
}

// File ids run "0" to files − 1, each named id.bin with the same size. For example, offerOf(2000,
// 1) is 2,000 one-byte files.
std::string offerOf(int files, std::int64_t size) {
  nlohmann::json map = nlohmann::json::object();
  for (int i = 0; i < files; ++i) {
    const auto id = std::to_string(i);
    map[id] = {{"id", id}, {"fileName", id + ".bin"}, {"size", size}, {"fileType", "other"}};
  }
  return nlohmann::json{{"info", {{"alias", "Bench"}, {"version", "2.1"}, {"protocol", "http"}}},
                        {"files", map}}
      .dump();
}

// The attack's sockets, closed when it ends.
struct Held {
  std::vector<int> fds;
  ~Held() {
    for (int fd : fds) ::close(fd);
  }
  // A connection that fails is skipped without notice, so fds may hold fewer sockets than open was
  // called for.
  void open(const std::string& from, int port, const std::string& opening, bool readAnswer = false) {
    const int fd = connectFrom(from, port, std::chrono::seconds(5));
    if (fd < 0) return;
    sendAll(fd, opening);
    // Reading the answer head (headOnly = 1) leaves the connection kept alive and idle after its
    // one answered request.
    if (readAnswer) readStatus(fd, 1);
    fds.push_back(fd);
  }
};

void report(const std::string& attack, const std::vector<Timed>& answers) {
  double slowest = 0;
  std::string statuses;
  for (const auto& answer : answers) {
    slowest = std::max(slowest, answer.millis);
    statuses += fmt::format("{}{}", statuses.empty() ? "" : " ", answer.status);
  }
  fmt::print("{:<58} slowest {:8.1f} ms   statuses {}\n", attack, slowest, statuses);
  // Flushed at once, so each line appears while the run continues, even when stdout is a pipe.
  std::fflush(stdout);
}

}  // namespace

int main() {
  // A connection the receiver dropped must not end the run.
  ::signal(SIGPIPE, SIG_IGN);
  LogRoot::setThreshold(LogLevel::severe);
  std::random_device random;
  const fs::path work = fs::temp_directory_path() / fmt::format("kestrow-bench-lan-{}", random());
  fs::create_directories(work / "in");
  {
    // Writes 32 MiB of 's', the size the web share entry below declares.
    std::ofstream shared(work / "shared.bin", std::ios::binary);
    const std::string mebibyte(1 << 20, 's');
    for (int i = 0; i < 32; ++i) shared << mebibyte;
  }

  CoreLoop loop;
  loop.start();
  testing::SilentUi ui;
  std::unique_ptr<testing::HeadlessApp> app;
  const auto startApp = [&](bool https) {
    return loop.callSync([&] {
      // The previous app's features are shut down before it is replaced, so the next server can
      // start.
      if (app) app->features->shutdown();
      AppFeaturesOptions options;
      options.network.server.maxConnections = 448;
      options.transfer.receive.idleTimeout = 5s;
      options.transfer.receive.idleCheckInterval = 500ms;
      options.transfer.receive.uploadRateWindow = 5s;
      app = std::make_unique<testing::HeadlessApp>(
          loop, ui, testing::HeadlessAppSetup{.home = work / "home", .downloads = work / "in"},
          std::move(options));
      app->store.settings->setQuickSave(true);
      // No PIN, so offers are taken without one until the PIN figure sets it.
      app->store.settings->setReceivePin(std::nullopt);
      // Port 0 lets the system choose; the bound port is read back and returned.
      const int port = static_cast<int>(app->server().startServer("Bench", https, 0)->port);
      app->server().initializeWebSend(
          {CrossFile{.name = "shared.bin", .size = 32 << 20, .path = (work / "shared.bin").string()}});
      // Auto accept lets prepare-download answer without anyone confirming.
      app->server().setWebSendAutoAccept(true);
      return port;
    });
  };
  const auto probe = [&](const std::function<int()>& exchange) {
    std::vector<Timed> out;
    for (int i = 0; i < probes; ++i) out.push_back(timed(exchange));
    return out;
  };
  const std::string info = request("GET", "/api/Zephrin/v2/info");

  int port = startApp(false);
  report("no attack", probe([&] { return plainExchange(port, info); }));
  {
    Held held;
    // 32 rounds of 16 addresses make 512 connections, more than the 448-entry table.
    for (int round = 0; round < 32; ++round)
      for (int i = 0; i < 16; ++i)
        held.open(attacker(i), port, "GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: x\r\n\r\n", true);
    report("16 addresses x 32 kept-alive idle connections", probe([&] { return plainExchange(port, info); }));
  }
  {
    Held held;
    for (int round = 0; round < 32; ++round)
      for (int i = 0; i < 16; ++i)
        held.open(attacker(i), port, "GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: x");
    report("16 addresses x 32 request heads stalled", probe([&] { return plainExchange(port, info); }));
  }
  {
    Held held;
    // Each body declares 8 MiB and sends 4 MiB; 16 of them from one address hold 64 MiB.
    const std::string halfSent =
        fmt::format("POST {} HTTP/1.1\r\nHost: x\r\nContent-Length: {}\r\n\r\n{{\"files\":\"", offerPath,
                    8 << 20) +
        std::string(4 << 20, 'x');
    for (int i = 0; i < 16; ++i) held.open(attacker(0), port, halfSent);
    const std::string offer = offerOf(2000, 1);
    report("one address holding 64 MiB of offer bodies: 2,000-file offer", probe([&] {
             const int status = plainExchange(port, request("POST", offerPath, offer));
             // The session is closed after each probe so that the next offer does not find one
             // still open.
             loop.callSync([&] { app->transfer().receiver().closeSession(); });
             return status;
           }));
  }
  {
    loop.callSync([&] { app->store.settings->setReceivePin(std::string("4711")); });
    const std::string offer = offerOf(1, 1);
    // One accepted offer from the honest address before the wrong guesses, so the last figure is
    // for a device that has already succeeded.
    plainExchange(port, request("POST", offerPath + "?pin=4711", offer));
    loop.callSync([&] { app->transfer().receiver().closeSession(); });
    // Two wrong guesses from each of 20 addresses: under every address's own limit, over the total.
    for (int i = 0; i < 40; ++i)
      plainExchange(port, request("POST", offerPath + "?pin=1234"), 0, attacker(i / 2));
    report("20+ wrong PINs from rotating addresses: a new device", probe([&] {
             // Index 99 is not used by any earlier figure.
             return plainExchange(port, request("POST", offerPath + "?pin=4711", offer), 0, attacker(99));
           }));
    report("20+ wrong PINs from rotating addresses: the known device", probe([&] {
             const int status = plainExchange(port, request("POST", offerPath + "?pin=4711", offer));
             loop.callSync([&] { app->transfer().receiver().closeSession(); });
             return status;
           }));
    // The PIN is cleared again so the later figures need none.
    loop.callSync([&] { app->store.settings->setReceivePin(std::nullopt); });
  }
  {
    Held held;
    const std::string session = "/api/Zephrin/v2/prepare-download";
    const auto shared =
        nlohmann::json::parse(answerBody(attacker(1), port, request("POST", session)), nullptr, false);
    // The first key under "files" is the shared file's id; an unreadable answer leaves it empty.
    const std::string fileId = shared.is_object() ? shared["files"].begin().key() : "";
    for (int i = 0; i < 16; ++i) {
      // The downloads' answers are never read, so the server's writes to these sockets can only
      // back up.
      held.open(attacker(1), port,
                fmt::format("GET /api/Zephrin/v2/download?sessionId={}&fileId={} HTTP/1.1\r\nHost: x\r\n\r\n",
                            attacker(1), fileId));
    }
    report(
        "16 web share downloads never read: another browser's download", probe([&] {
          // The honest probe opens its own session first and, only on 200, downloads, reading just
          // the answer head.
          const int status = plainExchange(port, request("POST", session));
          if (status != 200) return status;
          return plainExchange(
              port,
              request("GET", fmt::format("/api/Zephrin/v2/download?sessionId={}&fileId={}", honest, fileId)),
              1);
        }));
  }
  {
    // Without auto accept, each prepare-download waits for a person to answer.
    loop.callSync([&] { app->server().setWebSendAutoAccept(false); });
    Held held;
    for (int i = 0; i < 256; ++i)
      held.open(attacker(i), port, request("POST", "/api/Zephrin/v2/prepare-download"));
    report("256 browsers waiting for the person: the page \"/\"",
           probe([&] { return plainExchange(port, request("GET", "/")); }));
  }
  {
    Held held;
    const std::string offer = offerOf(1, 1LL << 30);
    const auto body = nlohmann::json::parse(answerBody(attacker(2), port, request("POST", offerPath, offer)),
                                            nullptr, false);
    // The upload is held only if the offer's answer parsed; its session id and file "0"'s token
    // come from it.
    if (body.is_object()) {
      held.open(attacker(2), port,
                fmt::format("POST /api/Zephrin/v2/upload?sessionId={}&fileId=0&token={} HTTP/1.1\r\nHost: "
                            "x\r\nContent-Length: {}\r\n\r\n",
                            body.value("sessionId", ""), body["files"].value("0", ""), 1LL << 30));
    }
    std::atomic<bool> stop = false;
    std::thread trickle([&] {
      const std::string second(5 * 1024, 'x');
      while (!stop) {
        // Every second, 5 KiB goes to each held socket: 5 KiB/s per upload.
        for (int fd : held.fds) sendAll(fd, second);
        std::this_thread::sleep_for(1s);
      }
    });
    const std::string honestOffer = offerOf(1, 1);
    report("1 GiB upload trickled at 5 KiB/s: until another offer is taken", {timed([&] {
             int status = 0;
             // Retries every 100 ms while the answer is 409, for at most 60 s. The one timing is
             // how long until an offer is taken beside the trickled upload.
             for (const auto until = SteadyClock::now() + 60s; SteadyClock::now() < until;) {
               status = plainExchange(port, request("POST", offerPath, honestOffer));
               if (status != 409) break;
               std::this_thread::sleep_for(100ms);
             }
             loop.callSync([&] { app->transfer().receiver().closeSession(); });
             return status;
           })});
    stop = true;
    trickle.join();
  }
  // The same setup again with HTTPS, for the TLS figure.
  port = startApp(true);
  {
    Held held;
    // These 11 bytes are sent on each connection and the handshake is never continued.
    const std::string hello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
    for (int round = 0; round < 32; ++round)
      for (int i = 0; i < 16; ++i) held.open(attacker(i), port, hello);
    report("16 addresses x 32 TLS handshakes stalled after 11 bytes",
           probe([&] { return tlsExchange(port, info); }));
  }

  // Features shut down on the loop, then the loop stops, and only then is the app destroyed.
  loop.callSync([&] { app->features->shutdown(); });
  loop.stop();
  app.reset();
  std::error_code ec;
  // A failure to remove the work directory is ignored; the run returns 0 whatever statuses it saw.
  fs::remove_all(work, ec);
  return 0;
}
