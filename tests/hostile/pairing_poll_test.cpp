#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "hostile_fixture.h"

namespace kestrow::hostile {
namespace {

// A device on its own address that answers every request 200 and keeps the request lines: what the
// receiver, as the device that shows its code, calls back and sends to it.
class AnsweringDevice {
 public:
  explicit AnsweringDevice(const std::string& ip) {
    _socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    if (::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_socket, 16) != 0)
      return;
    socklen_t length = sizeof address;
    ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { serve(); });
  }
  ~AnsweringDevice() {
    _stop = true;
    if (_thread.joinable()) _thread.join();
    ::close(_socket);
  }
  int port() const { return _port; }
  std::vector<std::string> requests() {
    std::lock_guard lock(_mutex);
    return _requests;
  }

 private:
  void serve() {
    while (!_stop) {
      pollfd waiting{_socket, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(_socket, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      // The head, then as much body as it announces (small JSON bodies here).
      for (;;) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 1000) <= 0) break;
        const auto got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
        const auto head = request.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        std::size_t length = 0;
        if (const auto at = request.find("Content-Length: "); at != std::string::npos && at < head)
          length = std::stoul(request.substr(at + 16));
        if (request.size() >= head + 4 + length) break;
      }
      {
        std::lock_guard lock(_mutex);
        _requests.push_back(request.substr(0, request.find("\r\n")));
      }
      const std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
          "Connection: close\r\n\r\n{}";
      (void)!::write(client, answer.data(), answer.size());
      ::close(client);
    }
  }

  int _socket = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  std::thread _thread;
  std::mutex _mutex;
  std::vector<std::string> _requests;
};

// A device asking to pair by the shown password code every 0.2 s, on a receiver that has files
// selected and nobody in front of it to confirm: it is called back as the pairing wants, but sent
// nothing, and once refused it stays refused.
TEST_F(HostileTest, a_device_polling_the_shown_code_gets_nothing_without_confirmation) {
  const auto file = destination().parent_path() / "selected.txt";
  std::ofstream(file) << "private notes";
  start({"--peer-routes", "--pairing-code-shown", "--selected", file.string()});
  AnsweringDevice poller(hostileDevice);
  ASSERT_NE(poller.port(), 0);
  const nlohmann::json device = {{"id", "poller"},        {"ip", hostileDevice}, {"version", "2.1"},
                                 {"port", poller.port()}, {"https", false},      {"fingerprint", "POLLER"},
                                 {"alias", "Poller"},     {"deviceModel", "Pi"}, {"deviceType", "desktop"},
                                 {"download", false},     {"scanTime", 0},       {"localIps", hostileDevice}};
  const std::string body = nlohmann::json{{"device", device.dump()}}.dump();
  std::vector<int> statuses;
  for (int i = 0; i < 10; ++i) {
    statuses.push_back(post(hostileDevice, "/api/Zephrin/v2/connect_by_code", body).status);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(statuses.front(), 200) << "the first ask pairs as the code wants";
  EXPECT_TRUE(std::all_of(statuses.begin() + 1, statuses.end(), [](int s) { return s == 403 || s == 409; }))
      << "then it waits for the person or is refused";
  for (const auto& line : poller.requests()) {
    EXPECT_EQ(line.find("prepare-upload"), std::string::npos) << line;
    EXPECT_EQ(line.find("send-request"), std::string::npos) << line;
  }
  EXPECT_FALSE(poller.requests().empty()) << "it was registered back at its address";
  EXPECT_TRUE(receiver->alive());
}

}  // namespace
}  // namespace kestrow::hostile
