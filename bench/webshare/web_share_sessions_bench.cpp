// Memory of the real program while many browsers open a web share with auto-accept, and after they
// have gone. One Kestrow program (the built binary, its window driven as the acceptance tests drive
// it) shares a file through the web share page with auto-accept on; then N browsers, each from an
// address of its own in 127.0.0.0/8, ask for a session (a few at a time, as fast as the program
// answers) and go. Prints the program's resident memory before, its peak while the sessions come, right
// after the last answer, and once the sessions have ended (their browsers gone quiet); and how many
// long the sessions stayed on the page after their browsers went quiet.
// Run it inside a loopback-only network namespace: bench/webshare/run_sessions.sh.
//
//   kestrow_bench_webshare_sessions [sessions, default 300] [longest wait for their end in s, default 300]

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kestrow_window.h"
#include "support/temp_dir.h"

namespace {

using namespace kestrow;
using namespace kestrow::acceptance;
using namespace std::chrono_literals;

constexpr int port = 53411;

double residentMiB(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// One browser's session request from `source`; the status of the answer (0: none).
int askForSession(const std::string& source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  int status = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    const std::string request =
        "POST /api/Zephrin/v2/prepare-download HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/120.0.0.0 Safari/537.36\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      std::string answer;
      char buffer[4096];
      ssize_t n = 0;
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
      if (answer.rfind("HTTP/1.1 ", 0) == 0) status = std::atoi(answer.c_str() + 9);
    }
  }
  ::close(fd);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const int sessions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const auto patience = std::chrono::seconds(argc > 2 ? std::max(1, std::atoi(argv[2])) : 300);
  testing::TempDir files{"kestrow-webshare-sessions"};
  const auto shared = files.path() / "shared.bin";
  std::ofstream(shared, std::ios::binary) << std::string(1 << 20, 's');

  KestrowWindow window(
      {.name = "Alice", .preferences = {{"kestrow.ls_port", port}}, .arguments = {shared.string()}});
  window.start();
  window.click("railItem1");
  window.click("shareLinkButton");
  if (!window.waitFor("autoAcceptSwitch", "", 30s)) {
    fmt::print(stderr, "the web share page never showed: {}\n", window.shownNames());
    return 1;
  }
  window.click("autoAcceptSwitch");
  if (!window.waitUntil([&] { return window.find("autoAcceptSwitch").checked; })) {
    fmt::print(stderr, "auto-accept never came on\n");
    return 1;
  }
  std::this_thread::sleep_for(2s);
  const double before = residentMiB(window.pid());

  std::atomic<bool> sampling{true};
  std::atomic<double> peak{before};
  std::thread sampler([&] {
    while (sampling) {
      const double now = residentMiB(window.pid());
      if (now > peak) peak = now;
      std::this_thread::sleep_for(20ms);
    }
  });
  std::atomic<int> next{0}, answered{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> browsers;
  for (int t = 0; t < 8; ++t) {
    browsers.emplace_back([&] {
      for (int i; (i = next++) < sessions;) {
        if (askForSession(fmt::format("127.0.{}.{}", 10 + i / 250, 1 + i % 250)) == 200) ++answered;
      }
    });
  }
  for (auto& browser : browsers) browser.join();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The window catches up with the last of them.
  std::this_thread::sleep_for(3s);
  const double afterAnswers = residentMiB(window.pid());
  // The browsers are gone: their sessions end once they have been quiet long enough.
  const auto quiet = std::chrono::steady_clock::now();
  const bool ended = window.waitUntil(
      [&] {
        // A window too busy to answer the driver in time is not done yet either.
        try {
          return window.shows("noRequests");
        } catch (const std::exception&) {
          return false;
        }
      },
      patience);
  const double endedAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - quiet).count();
  std::this_thread::sleep_for(3s);
  const double afterEnd = residentMiB(window.pid());
  sampling = false;
  sampler.join();

  fmt::print("sessions {} answered_200 {} in {:.1f} s\n", sessions, answered.load(), took);
  if (ended) {
    fmt::print("sessions_ended_after_s {:.0f}\n", endedAfter);
  } else {
    fmt::print("sessions_still_listed_after_s {:.0f}\n", endedAfter);
  }
  fmt::print("rss_before_mib {:.1f}\n", before);
  fmt::print("rss_peak_mib {:.1f}\n", peak.load());
  fmt::print("rss_after_answers_mib {:.1f}\n", afterAnswers);
  fmt::print("rss_after_sessions_ended_mib {:.1f}\n", afterEnd);
  window.stop();
  return answered == sessions ? 0 : 1;
}
