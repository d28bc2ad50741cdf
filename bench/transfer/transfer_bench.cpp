// Transfer throughput between two processes on 127.0.0.1: this process sends through the real
// sending notifier, a child process of the same program receives. One run measures:
//   - a plain read/write copy of the same bytes to the same destination disk (the baseline),
//   - one large file over HTTP and over HTTPS,
//   - many small files over HTTP (rate, and the last quarter's rate against the first's), as the app
//     runs (send and receive history written per file) and without the histories,
//   - the peak memory of both processes.
// Usage: transfer_bench [--size-mib N] [--files N] [--dir PATH]
// Prints one line per figure.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "bench_receiver.h"
#include "core/features/transfer/send_flow.h"
#include "core/net/http/http_client_collection.h"
#include "core/net/security/tls_identity.h"
#include "core/net/send/progress_notifier.h"
#include "core/net/send/send_notifier.h"
#include "core/persistence/memory_credential_store.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/send_history_service.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "support/tab_recorder.h"
#include "support/word_tables.h"
#include "support/silent_ui.h"

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace kestrow;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::size_t ioChunk = 1 << 20;

double seconds(SteadyClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

void writePattern(const fs::path& path, std::uint64_t size, std::uint32_t seed) {
  std::vector<std::uint32_t> block(std::min<std::uint64_t>(ioChunk, size + 3) / 4);
  std::mt19937 random(seed);
  for (auto& word : block) word = random();
  std::ofstream out(path, std::ios::binary);
  for (std::uint64_t written = 0; written < size;) {
    const auto n = std::min<std::uint64_t>(block.size() * 4, size - written);
    block[0] = static_cast<std::uint32_t>(written);  // every chunk differs
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    written += n;
  }
}

bool sameContent(const fs::path& a, const fs::path& b) {
  if (!fs::exists(a) || !fs::exists(b) || fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(ioChunk), q(ioChunk);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() ||
        std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0) {
      return false;
    }
  }
  return true;
}

// The baseline: the same bytes read and written in large chunks by a plain loop.
double rawCopySeconds(const fs::path& from, const fs::path& to) {
  const auto start = SteadyClock::now();
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) throw std::runtime_error("baseline copy: cannot open files");
  std::vector<char> buffer(ioChunk);
  for (;;) {
    const auto n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) throw std::runtime_error("baseline copy: read failed");
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const auto w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0) throw std::runtime_error("baseline copy: write failed");
      done += w;
    }
  }
  ::close(in);
  ::close(out);
  return seconds(SteadyClock::now() - start);
}

// A receiver child process: its port, and its peak memory once it has been told to stop.
class ReceiverProcess {
 public:
  ReceiverProcess(const std::string& self, const fs::path& destination, bool https, bool keepHistory = true) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    _pid = ::fork();
    if (_pid == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execl(self.c_str(), self.c_str(), "--receiver", destination.c_str(), https ? "https" : "http",
              keepHistory ? "history" : "no-history", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    _toChild = toChild[1];
    _fromChild = ::fdopen(fromChild[0], "r");
    port = std::stoi(readLine());
    fingerprint = readLine();
  }

  // Tells the receiver to stop and returns its peak memory in MiB.
  double stop() {
    ::close(_toChild);
    const double peak = std::stod(readLine());
    ::fclose(_fromChild);
    int status = 0;
    ::waitpid(_pid, &status, 0);
    return peak;
  }

  int port = 0;
  std::string fingerprint;

 private:
  std::string readLine() {
    char line[256];
    if (!std::fgets(line, sizeof line, _fromChild)) throw std::runtime_error("the receiver ended early");
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  pid_t _pid = -1;
  int _toChild = -1;
  FILE* _fromChild = nullptr;
};

// The sending side as the app builds it: the notifier over the real client collection.
class Sender {
 public:
  // The sending half of the app: its own store (identity, settings, send history) and the notifier
  // over the real client collection.
  explicit Sender(const fs::path& home) {
    _loop.start();
    _loop.callSync([&] {
      PersistenceOptions options;
      options.paths.executableDir = home / "bin";
      options.paths.configDir = home / "config";
      options.paths.dataDir = home / "data";
      fs::create_directories(options.paths.executableDir);
      options.credentials = std::make_shared<MemoryCredentialStore>();
      options.texts = std::make_shared<testing::WordTables>("Swift", "Plum");
      _persistence = PersistenceService::initialize(options);
      _history = std::make_shared<SendHistoryService>(_persistence);
      _history->storeAdditionsEvery(_loop.scheduler(), std::chrono::milliseconds(200));  // as the app does
    });
    _clients = std::make_shared<HttpClientCollection>(
        HttpClientCollection::build(_persistence->getSecurityContext(), 2000, nullptr));
    SendPorts ports;
    ports.transferClient = [this] { return _clients->transferClient; };
    ports.discoveryClient = [this] { return _clients->discoveryClient; };
    ports.ownDevice = [] {
      Device own;
      own.alias = "Bench Sender";
      own.version = "2.1";
      own.port = 7826;
      return own;
    };
    ports.deviceUuid = [] { return std::optional<std::string>("bench-sender"); };
    ports.sendMode = [] { return SendMode::multiple; };
    ports.setProgress = [this](const std::string& f, const std::string& s, double p) {
      _progress.setProgress(f, s, p);
    };
    ports.removeProgress = [this](const std::string& s) { _progress.removeSession(s); };
    ports.addSendHistory = [this](const AddSendHistoryEntryAction& entry) {
      if (keepHistory) _history->dispatch(entry);
      _finishedAt.push_back(SteadyClock::now());
    };
    _notifier = std::make_unique<SendNotifier>(_loop.context().get_executor(), std::move(ports), _flow);
  }
  ~Sender() {
    _loop.callSync([this] { _notifier->clearAllSessions(); });
    _loop.stop();
  }

  // Off: the transfer path alone, without the send history's writes.
  bool keepHistory = true;

  // Sends the files in one background session; returns the seconds it took and whether all arrived.
  std::pair<double, bool> send(const std::vector<fs::path>& files, const Device& peer) {
    std::vector<CrossFile> items;
    for (const auto& path : files) {
      CrossFile item;
      item.name = path.filename().string();
      item.size = static_cast<std::int64_t>(fs::file_size(path));
      item.path = path.string();
      items.push_back(std::move(item));
    }
    _finishedAt.clear();
    std::promise<void> done;
    const auto start = SteadyClock::now();
    asio::co_spawn(_loop.context(), _notifier->startSession(true, std::move(items), peer),
                   [&done](std::exception_ptr) { done.set_value(); });
    done.get_future().wait();
    const double took = seconds(SteadyClock::now() - start);
    // A background session that ended without a failed file is gone; anything left failed.
    const bool allSent = _loop.callSync([this] { return _notifier->state()->empty(); });
    _start = start;
    return {took, allSent};
  }

  // Times at which each file finished, from the start of the last send.
  std::vector<double> finishTimes() const {
    std::vector<double> out;
    for (const auto& t : _finishedAt) out.push_back(seconds(t - _start));
    return out;
  }

 private:
  CoreLoop _loop;
  std::shared_ptr<PersistenceService> _persistence;
  std::shared_ptr<SendHistoryService> _history;
  ProgressNotifier _progress;
  // The notifier opens no page for a background session; nothing asks the user anything.
  testing::SilentUi _ui;
  testing::TabRecorder _tabs;
  SendFlow _flow{_ui, _tabs, [](AnyEvent) {}};
  std::shared_ptr<HttpClientCollection> _clients;
  std::unique_ptr<SendNotifier> _notifier;
  std::vector<SteadyClock::time_point> _finishedAt;
  SteadyClock::time_point _start;
};

Device peerAt(const ReceiverProcess& receiver, bool https) {
  Device peer;
  peer.id = "bench-receiver";
  peer.ip = "127.0.0.1";
  peer.version = "2.1";
  peer.port = receiver.port;
  peer.https = https;
  peer.fingerprint = receiver.fingerprint;
  peer.alias = "Bench Receiver";
  return peer;
}

int runSender(const std::string& self, std::uint64_t sizeMiB, int smallFiles, fs::path dir) {
  dir /= fmt::format("kestrow-bench-{}", ::getpid());
  const fs::path source = dir / "source", destination = dir / "destination";
  fs::create_directories(source / "small");
  fs::create_directories(destination);
  const std::uint64_t size = sizeMiB << 20;
  const double mb = static_cast<double>(size) / 1e6;
  const fs::path big = source / "big.bin";
  writePattern(big, size, 1);

  // The disk's speed drifts while its cache fills and drains, so the copy is measured before each
  // transfer and once after them, and the transfers are compared with the best of those copies.
  // Every measurement starts with no dirty pages left by the one before.
  std::vector<double> baselines;
  auto measureBaseline = [&] {
    ::sync();
    baselines.push_back(mb / rawCopySeconds(big, destination / "baseline.bin"));
    fs::remove(destination / "baseline.bin");
  };

  Sender sender(dir / "sender");
  double receiverPeak = 0;
  std::vector<std::string> lines;
  std::vector<double> rates;
  for (const bool https : {false, true}) {
    measureBaseline();
    ReceiverProcess receiver(self, destination, https);
    ::sync();
    const auto [took, ok] = sender.send({big}, peerAt(receiver, https));
    const bool same = ok && sameContent(big, destination / "big.bin");
    fs::remove(destination / "big.bin");
    receiverPeak = std::max(receiverPeak, receiver.stop());
    rates.push_back(mb / took);
    lines.push_back(same ? "" : " BYTES DIFFER");
  }
  measureBaseline();
  const double baseline = *std::max_element(baselines.begin(), baselines.end());
  fmt::print("baseline_copy_{}MiB: {:.1f} MB/s (best of {:.1f}, {:.1f}, {:.1f})\n", sizeMiB, baseline,
             baselines[0], baselines[1], baselines[2]);
  for (std::size_t i = 0; i < 2; ++i) {
    fmt::print("{}_{}MiB: {:.1f} MB/s ({:.0f}% of baseline){}\n", i ? "https" : "http", sizeMiB, rates[i],
               100 * rates[i] / baseline, lines[i]);
  }
  std::fflush(stdout);

  std::vector<fs::path> small;
  for (int i = 0; i < smallFiles; ++i) {
    small.push_back(source / "small" / fmt::format("f{:05}.bin", i));
    writePattern(small.back(), 4096, static_cast<std::uint32_t>(i + 2));
  }
  // Once as the app runs (both histories written per file), once for the transfer path alone.
  for (const bool histories : {true, false}) {
    sender.keepHistory = histories;
    ReceiverProcess receiver(self, destination, false, histories);
    ::sync();
    const auto [took, ok] = sender.send(small, peerAt(receiver, false));
    receiverPeak = std::max(receiverPeak, receiver.stop());
    int same = 0;
    for (const auto& path : small) {
      same += sameContent(path, destination / path.filename()) ? 1 : 0;
      fs::remove(destination / path.filename());
    }
    const auto times = sender.finishTimes();
    const std::size_t quarter = times.size() / 4;
    double ratio = 0;
    if (quarter > 1) {
      const double first = static_cast<double>(quarter) / times[quarter - 1];
      const double last = static_cast<double>(quarter) / (times.back() - times[times.size() - quarter - 1]);
      ratio = last / first;
    }
    const char* label = histories ? "small_files_4KiB_http" : "small_files_4KiB_http_without_histories";
    fmt::print(
        "{}: {:.0f} files/s ({} files, {} arrived intact, last quarter's rate {:.2f}x the first's){}\n",
        label, smallFiles / took, smallFiles, same, ratio, ok ? "" : " SOME FAILED");
    std::fflush(stdout);
  }
  fmt::print("receiver_peak_memory: {:.1f} MiB\n", receiverPeak);
  fmt::print("sender_peak_memory: {:.1f} MiB\n", peakMemoryMiB());
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const std::string self = fs::canonical("/proc/self/exe").string();
  if (argc >= 5 && std::string(argv[1]) == "--receiver") {
    return runBenchReceiver(argv[2], std::string(argv[3]) == "https", std::string(argv[4]) == "history",
                            peakMemoryMiB);
  }
  std::uint64_t sizeMiB = 1024;
  int files = 2000;
  fs::path dir = fs::temp_directory_path();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--size-mib") sizeMiB = std::stoull(argv[i + 1]);
    if (flag == "--files") files = std::stoi(argv[i + 1]);
    if (flag == "--dir") dir = argv[i + 1];
  }
  LogRoot::setThreshold(LogLevel::warning);
  try {
    return runSender(self, sizeMiB, files, dir);
  } catch (const std::exception& e) {
    std::cerr << "transfer_bench: " << e.what() << "\n";
    return 1;
  }
}
