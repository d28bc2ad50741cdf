// Many small files sent through the window, next to the engine's own rate in the same run.
//
// Two real Kestrow programs run in two network namespaces joined by one cable (the acceptance tests'
// harness): Alice opens a folder of small files with the program, and sends it to Bob by a click on
// his tile in her send tab, as a person does; Bob saves with quick save, so nobody has to answer.
// Each round starts both programs anew (so every send is a first send) and measures:
//   - the time from the click to Bob's progress page showing the offer (an upper bound of when the
//     offer left: it includes Bob's reading it and drawing his page),
//   - files/s from the click to Alice's progress page reading "Finished" (the offer included, as the
//     engine's figure includes it), every file then compared byte for byte on Bob's disk,
//   - how busy Alice's window thread and her whole process were during the send.
// In the same round transfer_bench (--kestrow-only) sends the same number of files of the same size
// from Kestrow to Kestrow without any window: the engine's rate, and the window's ratio to it.
// Run it as root in a loopback-only namespace: bench/window_send/run.sh.

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kestrow_window.h"
#include "support/byte_pattern.h"
#include "support/namespace_pair.h"
#include "support/process_stats.h"
#include "support/temp_dir.h"

namespace {

using namespace kestrow;
using namespace kestrow::acceptance;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// "HH:MM:SS.micro" in local time, as the programs' log lines read.
std::string localTime(std::chrono::system_clock::time_point time) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  const std::time_t seconds = micros / 1'000'000;
  std::tm local{};
  localtime_r(&seconds, &local);
  return fmt::format("{:02}:{:02}:{:02}.{:06}", local.tm_hour, local.tm_min, local.tm_sec,
                     micros % 1'000'000);
}

double seconds(SteadyClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string pattern(std::size_t size, unsigned seed) {
  return kestrow::testing::bytePattern(size, seed);
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + ", " + five + ", " + fifteen;
}

struct Options {
  int files = 20000;
  int sizeBytes = 4096;
  int rounds = 3;
  bool https = false;
  bool engine = true;
  std::string perfFolder;  // where perf records Alice's program during each send; empty: no perf
  std::string logFolder;   // where both programs' logs are copied after each round; empty: nowhere
};

// `perf record` of one process, from now until it is destroyed.
class PerfRecord {
 public:
  PerfRecord(pid_t pid, const std::string& file) {
    if (file.empty()) return;
    _pid = ::fork();
    if (_pid == 0) {
      const auto target = std::to_string(pid);
      ::execlp("perf", "perf", "record", "-q", "-g", "-F", "999", "-p", target.c_str(), "-o", file.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // perf needs a moment to attach; the send must not start before it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~PerfRecord() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGINT);
    int status = 0;
    ::waitpid(_pid, &status, 0);
  }
  PerfRecord(const PerfRecord&) = delete;
  PerfRecord& operator=(const PerfRecord&) = delete;

 private:
  pid_t _pid = -1;
};

struct WindowRound {
  double tapToOffer = 0;  // seconds
  double perSecond = 0;
  double guiBusy = 0;                            // share of the send's wall time Alice's GUI thread ran
  double processBusy = 0;                        // the same for her whole process (CPUs' worth)
  double receiverGuiBusy = 0, receiverBusy = 0;  // the same for Bob
  bool intact = false;
};

// Waits, polling every `pause`, until `condition` holds; false after `limit`.
template <class Condition>
bool poll(Condition condition, std::chrono::milliseconds pause, std::chrono::seconds limit) {
  const auto end = SteadyClock::now() + limit;
  while (!condition()) {
    if (SteadyClock::now() > end) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

WindowRound sendThroughWindow(const Options& options, int number, const fs::path& folder,
                              const std::vector<std::string>& contents) {
  testing::NamespacePair cable("s", "198.18.9.1", "198.18.9.2");
  if (!cable.ok) throw std::runtime_error("the two namespaces could not be made (run it as root: run.sh)");
  const Json protocol = {{"kestrow.ls_https", options.https}};
  Json bobPreferences = protocol;
  bobPreferences["kestrow.ls_quick_save"] = true;
  KestrowWindow bob({.name = "Bob", .netns = cable.b, .preferences = bobPreferences});
  KestrowWindow alice(
      {.name = "Alice", .netns = cable.a, .preferences = protocol, .arguments = {folder.string()}});
  bob.start();
  alice.start();

  alice.click("railItem1");
  const std::string count = fmt::format("Files: {}", options.files);
  if (!alice.waitFor("fileCount", count, 120s))
    throw std::runtime_error("Alice's send tab never listed the files: " + alice.text("fileCount"));
  std::string tile;
  const bool found = alice.waitUntil(
      [&] {
        for (int i = 0; i < 8; ++i) {
          const auto name = "deviceTile" + std::to_string(i);
          if (alice.text(name + "/deviceName") == "Bob" && alice.shows(name)) {
            tile = name;
            return true;
          }
        }
        return false;
      },
      60s);
  if (!found) throw std::runtime_error("Alice never saw Bob's device");
  alice.settle();

  WindowRound round;
  const auto perfFile = [&](const char* name) {
    return options.perfFolder.empty() ? std::string()
                                      : fmt::format("{}/{}-round{}.data", options.perfFolder, name, number);
  };
  const PerfRecord alicePerf(alice.pid(), perfFile("alice")), bobPerf(bob.pid(), perfFile("bob"));
  const double guiBefore = kestrow::testing::cpuSeconds(alice.pid(), false),
               processBefore = kestrow::testing::cpuSeconds(alice.pid(), true);
  const double bobGuiBefore = kestrow::testing::cpuSeconds(bob.pid(), false),
               bobBefore = kestrow::testing::cpuSeconds(bob.pid(), true);
  const auto tap = SteadyClock::now();
  const auto tapWall = std::chrono::system_clock::now();
  alice.click(tile);
  if (!poll([&] { return bob.shows("totalPanel"); }, 2ms, 60s))
    throw std::runtime_error("Bob's progress page never showed the offer");
  round.tapToOffer = seconds(SteadyClock::now() - tap);
  const auto offerWall = std::chrono::system_clock::now();
  // Alice is asked less often: each question walks her window's items on her GUI thread, which is
  // what this measures.
  if (!poll([&] { return alice.text("sessionLabel") == "Finished"; }, 25ms, 600s))
    throw std::runtime_error("Alice's progress page never read Finished: " + alice.text("sessionLabel"));
  const double took = seconds(SteadyClock::now() - tap);
  round.guiBusy = (kestrow::testing::cpuSeconds(alice.pid(), false) - guiBefore) / took;
  round.processBusy = (kestrow::testing::cpuSeconds(alice.pid(), true) - processBefore) / took;
  round.receiverGuiBusy = (kestrow::testing::cpuSeconds(bob.pid(), false) - bobGuiBefore) / took;
  round.receiverBusy = (kestrow::testing::cpuSeconds(bob.pid(), true) - bobBefore) / took;
  round.perSecond = options.files / took;

  if (!options.logFolder.empty()) {
    // The moments of the click and of the offer on Bob's screen, to read the logs' times against.
    std::ofstream(fs::path(options.logFolder) / fmt::format("tap-round{}.txt", number))
        << "click " << localTime(tapWall) << "\noffer shown " << localTime(offerWall) << '\n';
    for (auto* window : {&alice, &bob}) {
      const auto to = fs::path(options.logFolder) / fmt::format("{}-round{}", window->name(), number);
      fs::create_directories(to);
      fs::copy_file(window->log(), to / window->log().filename(), fs::copy_options::overwrite_existing);
      fs::copy_file(window->home() / "output.txt", to / "output.txt", fs::copy_options::overwrite_existing);
    }
  }
  round.intact = true;
  for (int i = 0; i < options.files && round.intact; ++i) {
    round.intact = testing::readFile(bob.documents() / fmt::format("f{:05}.bin", i)) ==
                   contents[static_cast<std::size_t>(i)];
  }
  return round;
}

// The engine's Kestrow-to-Kestrow rate for the same files, from transfer_bench.
double engineRate(const Options& options) {
  const auto command =
      fmt::format("{} --kestrow-only --files {} 2>&1", KESTROW_TRANSFER_BENCH, options.files);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) throw std::runtime_error("transfer_bench could not be started");
  const std::string row = fmt::format("small_4KiB_x{}_kestrow_to_kestrow_with_histories: ", options.files);
  char line[1024];
  double rate = 0;
  while (std::fgets(line, sizeof line, pipe.get())) {
    const std::string text(line);
    if (text.rfind(row, 0) == 0) {
      rate = std::stod(text.substr(row.size()));
      if (text.find("SOME FAILED") != std::string::npos) rate = 0;
    }
  }
  return rate;
}

void printUsage() {
  std::puts(
      "usage: window_send_bench [--files N] [--rounds N] [--https] [--no-engine] [--perf DIR]\n"
      "                         [--logs DIR]\n"
      "  Sends N files of 4 KiB (default 20000) from one real Kestrow window to another, each in a\n"
      "  network namespace of its own, by a click on the peer's tile in the send tab, --rounds times\n"
      "  (default 3), each with both programs started anew. Next to each round transfer_bench sends the\n"
      "  same files from Kestrow to Kestrow without a window (--no-engine leaves that out). Plain HTTP\n"
      "  as the engine's figure uses; --https sends encrypted, as the programs do by default.\n"
      "  --perf DIR records both programs with perf during each send (DIR/alice-roundN.data, bob-...).\n"
      "  --logs DIR copies both programs' log and output there after each round (DIR/<name>-roundN).\n"
      "  Run it through bench/window_send/run.sh (it needs root in a namespace of its own).");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--https") {
      options.https = true;
    } else if (flag == "--no-engine") {
      options.engine = false;
    } else if (flag == "--logs" && i + 1 < argc) {
      options.logFolder = fs::absolute(argv[++i]).string();
      fs::create_directories(options.logFolder);
    } else if (flag == "--perf" && i + 1 < argc) {
      options.perfFolder = fs::absolute(argv[++i]).string();
      fs::create_directories(options.perfFolder);
    } else if ((flag == "--files" || flag == "--rounds") && i + 1 < argc) {
      (flag == "--files" ? options.files : options.rounds) = std::max(1, std::stoi(argv[++i]));
    } else {
      printUsage();
      return flag == "--help" || flag == "-h" ? 0 : 2;
    }
  }
  try {
    testing::TempDir outbox{"kestrow-window-bench"};
    const fs::path folder = outbox.path() / "small";
    std::vector<std::string> contents;
    for (int i = 0; i < options.files; ++i) {
      contents.push_back(pattern(static_cast<std::size_t>(options.sizeBytes), static_cast<unsigned>(i + 7)));
      testing::writeFile(folder / fmt::format("f{:05}.bin", i), contents.back());
    }
    std::vector<double> windowRates, engineRates, taps;
    for (int round = 1; round <= options.rounds; ++round) {
      const double engine = options.engine ? engineRate(options) : 0;
      const std::string engineLoad = loadAverage();
      const WindowRound window = sendThroughWindow(options, round, folder, contents);
      fmt::print(
          "round {}: engine {:.0f} files/s (load {}); window {:.0f} files/s{} ({:.2f}x the engine), tap to "
          "offer {:.3f} s, sender's window thread busy {:.0f}%, process {:.0f}% of one CPU, receiver's "
          "{:.0f}% "
          "and {:.0f}% (load {}){}\n",
          round, engine, engineLoad, window.perSecond, options.https ? " over HTTPS" : "",
          engine > 0 ? window.perSecond / engine : 0.0, window.tapToOffer, window.guiBusy * 100,
          window.processBusy * 100, window.receiverGuiBusy * 100, window.receiverBusy * 100, loadAverage(),
          window.intact ? "" : " FILES DIFFER");
      std::fflush(stdout);
      windowRates.push_back(window.perSecond);
      engineRates.push_back(engine);
      taps.push_back(window.tapToOffer);
    }
    const double bestWindow = *std::max_element(windowRates.begin(), windowRates.end());
    const double bestEngine = *std::max_element(engineRates.begin(), engineRates.end());
    fmt::print("window_small_4KiB_x{}: {:.0f} files/s (best of {})\n", options.files, bestWindow,
               options.rounds);
    fmt::print("engine_small_4KiB_x{}: {:.0f} files/s (best of {})\n", options.files, bestEngine,
               options.rounds);
    fmt::print("window_to_engine: {:.2f}x (best to best)\n", bestEngine > 0 ? bestWindow / bestEngine : 0.0);
    fmt::print("tap_to_offer: {:.3f} s (worst of {}; every round is a first send)\n",
               *std::max_element(taps.begin(), taps.end()), options.rounds);
    fmt::print("load_average: {}\n", loadAverage());
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "window_send_bench: " << e.what() << "\n";
    return 1;
  }
}
