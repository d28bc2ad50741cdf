// Texts from many devices while the chat tab is shown, against the real program.
//
// The built program runs with its window offscreen and driven as a person drives it (the acceptance
// tests' harness); the chat tab is opened. Then ADDRESSES devices on this machine's loopback
// (127.0.0.10 and up, each an address of its own, so each a chat of its own) write TEXTS texts each,
// spread evenly over SECONDS seconds (within an address's chat budget while TEXTS is at most
// 30 + 2 x SECONDS), over a kept-alive plain HTTP connection each (the program's HTTPS is turned off:
// the window's work per text is the same), while an honest device (127.0.0.2) asks for the program's
// info every 20 ms.
// Printed, one line per figure:
//   - the texts sent and how they were answered,
//   - the program's resident memory before the flood, its peak, 2 s after the flood, 30 s after it,
//     and after the receive tab was opened instead of the chat tab,
//   - the CPU seconds of the window thread and of the whole process from the flood's start until 2 s
//     after it, and the window thread's CPU per accepted text in the first and the last quarter of
//     the flood (flat when a text costs no more after thousands than after the first few; run it
//     with 8 and with 64 addresses to see what the number of chats listed costs),
//   - the honest device's info latency (p50, p99, max),
//   - what the chat tab shows afterwards (the first chat and the open conversation's newest text).
// Run it in a loopback-only namespace: bench/chat/run_chat_tab_flood.sh [--addresses N] [--texts N]
// [--seconds N].

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "http_answer.h"
#include "kestrow_window.h"
#include "support/process_stats.h"
#include "support/source_socket.h"

namespace {

using namespace kestrow;
using namespace kestrow::acceptance;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

constexpr int port = 7826;
const std::string honest = "127.0.0.2";

struct Options {
  int addresses = 64;
  int texts = 48;
  int seconds = 20;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const int value = std::stoi(argv[i + 1]);
    if (flag == "--addresses") {
      options.addresses = std::clamp(value, 1, 200);
    } else if (flag == "--texts") {
      options.texts = std::max(value, 1);
    } else if (flag == "--seconds") {
      options.seconds = std::max(value, 1);
    } else {
      throw std::invalid_argument("unknown flag " + flag);
    }
  }
  return options;
}

double ms(Steady::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

std::string address(int device) {
  return fmt::format("127.0.0.{}", 10 + device);
}

std::string textRequest(int device, int i) {
  const auto body = nlohmann::json{
      {"uuid", fmt::format("flood-device-{:03}", device)},
      {"alias", fmt::format("Phone {:03}", device)},
      {"id", 1'700'000'000'000 + device * 100'000 + i},
      {"sendTime", 1'700'000'000'000 + device * 100'000 + i},
      {"isRead", 0},
      {"msgType", 0},
      {"msg", fmt::format("text {} of device {}, about as long as a chat line", i, device)},
      {"isSendSuccess", 1},
      {"isMine", 0},
      {"ip", address(device)},
      {"deviceModel", "Linux"},
      {"deviceType", 2},
      {"fileName", ""}}.dump();
  return fmt::format(
      "POST /api/Zephrin/v2/send-message HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
      "Content-Length: {}\r\n\r\n{}",
      body.size(), body);
}

// The window thread's CPU seconds and the texts accepted so far, sampled through the flood.
struct Sample {
  double guiSeconds;
  int accepted;
};

int run(const Options& options) {
  KestrowWindow window({.name = "Receiver", .preferences = {{"kestrow.ls_https", false}}});
  window.start();
  window.click("railItem2");
  if (!window.waitFor("noChats", "", 30s)) throw std::runtime_error("the chat tab never showed");
  window.settle();
  std::this_thread::sleep_for(3s);
  const pid_t pid = window.pid();

  const double before = testing::residentMiB(pid);
  const double guiBefore = testing::cpuSeconds(pid, false);
  const double processBefore = testing::cpuSeconds(pid, true);
  std::atomic<int> ok{0}, refused{0}, other{0};
  std::atomic<bool> flooding{true};
  std::atomic<double> peak{before};
  std::vector<Sample> samples;
  std::thread sampler([&] {
    while (flooding) {
      peak = std::max(peak.load(), testing::residentMiB(pid));
      samples.push_back({testing::cpuSeconds(pid, false), ok.load()});
      std::this_thread::sleep_for(100ms);
    }
  });
  std::vector<double> honestTimes;
  std::thread prober([&] {
    const std::string info = "GET /api/Zephrin/v2/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    while (flooding) {
      const auto begun = Steady::now();
      const int fd = testing::connectFrom(honest, port, 10s);
      bool closes = false;
      if (fd >= 0 && testing::sendAll(fd, info) && bench::readAnswer(fd, closes) == 200)
        honestTimes.push_back(ms(Steady::now() - begun));
      if (fd >= 0) ::close(fd);
      std::this_thread::sleep_for(20ms);
    }
  });

  const auto start = Steady::now();
  const auto interval =
      std::chrono::duration_cast<Steady::duration>(std::chrono::seconds(options.seconds)) / options.texts;
  std::vector<std::thread> devices;
  for (int d = 0; d < options.addresses; ++d) {
    devices.emplace_back([&, d] {
      // The devices take turns within each interval rather than all writing at its start.
      const auto offset = interval * d / options.addresses;
      int fd = -1;
      for (int i = 0; i < options.texts; ++i) {
        std::this_thread::sleep_until(start + offset + interval * i);
        if (fd < 0) fd = testing::connectFrom(address(d), port, 10s);
        bool closes = false;
        const int status =
            fd >= 0 && testing::sendAll(fd, textRequest(d, i)) ? bench::readAnswer(fd, closes) : 0;
        (status == 200 ? ok : status == 429 ? refused : other)++;
        if (status == 0 || closes) {
          if (fd >= 0) ::close(fd);
          fd = -1;
        }
      }
      if (fd >= 0) ::close(fd);
    });
  }
  for (auto& device : devices) device.join();
  const double floodSeconds = std::chrono::duration<double>(Steady::now() - start).count();
  // What the window had queued is worked off; nothing asks the window anything meanwhile.
  std::this_thread::sleep_for(2s);
  flooding = false;
  prober.join();
  sampler.join();
  const double busySeconds = std::chrono::duration<double>(Steady::now() - start).count();
  const double guiBusy = testing::cpuSeconds(pid, false) - guiBefore;
  const double processBusy = testing::cpuSeconds(pid, true) - processBefore;
  const double after = testing::residentMiB(pid);

  // The window thread's milliseconds per accepted text over the first and the last quarter of the
  // samples taken while texts were accepted.
  const auto perText = [&](std::size_t from, std::size_t to) {
    const int texts = samples[to].accepted - samples[from].accepted;
    return texts > 0 ? (samples[to].guiSeconds - samples[from].guiSeconds) * 1000.0 / texts : 0.0;
  };
  std::size_t first = 0, last = samples.size() - 1;
  while (first < last && samples[first].accepted == 0) ++first;
  while (last > first && samples[last - 1].accepted == samples[last].accepted) --last;
  const std::size_t quarter = (last - first) / 4;

  std::this_thread::sleep_for(28s);
  const double later = testing::residentMiB(pid);
  const std::string firstChat = window.text("chatTile0/alias");
  const std::string newest = window.find("message0/messageText").text;
  window.click("railItem0");
  std::this_thread::sleep_for(5s);
  const double elsewhere = testing::residentMiB(pid);

  fmt::print(
      "chat_tab_flood_texts: {} addresses x {} texts over {:.1f} s: {} answered 200, {} 429, {} other\n",
      options.addresses, options.texts, floodSeconds, ok.load(), refused.load(), other.load());
  fmt::print(
      "chat_tab_flood_rss_mb: before {:.0f}, peak {:.0f}, 2 s after {:.0f}, 30 s after {:.0f}, receive tab "
      "shown 5 s later {:.0f}\n",
      before, peak.load(), after, later, elsewhere);
  fmt::print("chat_tab_flood_window_thread_cpu_s: {:.2f} of {:.2f} s; whole process {:.2f}\n", guiBusy,
             busySeconds, processBusy);
  if (quarter > 0) {
    fmt::print("chat_tab_flood_window_ms_per_text: first quarter {:.2f}, last quarter {:.2f}\n",
               perText(first, first + quarter), perText(last - quarter, last));
  }
  fmt::print("chat_tab_flood_honest_info_ms: {} answers, p50 {:.1f}, p99 {:.1f}, max {:.1f}\n",
             honestTimes.size(), percentile(honestTimes, 0.5), percentile(honestTimes, 0.99),
             percentile(honestTimes, 1.0));
  fmt::print("chat_tab_flood_shown: first chat \"{}\", open conversation's newest text \"{}\"\n", firstChat,
             newest);
  return other == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& e) {
    std::cerr << "chat_tab_flood_bench: " << e.what() << '\n';
    return 2;
  }
}
