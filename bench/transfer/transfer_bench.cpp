// Transfer throughput on 127.0.0.1, Kestrow next to a reference peer in the same run: curl sending to
// nginx (WebDAV PUT, one worker), curl sending to Kestrow's receiving side, and Kestrow to Kestrow
// (this process sends through the real sending notifier, a child process of the same program
// receives through the real server, receive routes and file saver). One run measures:
//   - a plain read/write copy of the large file to the same destination disk (the baseline),
//   - one large file over HTTP and over HTTPS, each way,
//   - sessions of many small files over one kept-alive connection, each way (rate, and the rate of
//     the last quarter against the first), Kestrow to Kestrow with both histories written,
//   - how much the receiver's and the sender's memory grows during the largest small-file session.
// Run it through bench/transfer/run_reference.sh, which installs nginx and runs it in a
// loopback-only network namespace. Prints one line per figure.

#include <fcntl.h>
#include <malloc.h>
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
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_receiver.h"
#include "core/model/prepare_upload_request_dto.h"
#include "core/model/prepare_upload_response_dto.h"
#include "core/net/security/tls_identity.h"
#include "core/net/send/send_notifier.h"
#include "core/runtime/core_loop.h"
#include "core/runtime/logger.h"
#include "core/runtime/memory_arenas.h"
#include "reference_peers.h"
#include "support/headless_app.h"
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

double statusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return -1;
}

double peakMemoryMiB() {
  return statusMiB("VmHWM");
}

// Starts a new peak from now on and returns the memory in use now. Memory freed earlier (the sender
// runs the other sessions first) goes back to the system first: left in the allocator, it would be
// reused by the session unseen and hide part of what the session takes.
double markMemoryMiB() {
  ::malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusMiB("VmRSS");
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

  // Starts the receiver's peak memory anew and returns its memory in use now, in MiB.
  double mark() {
    const std::string line = "mark\n";
    if (::write(_toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("the receiver ended early");
    }
    return std::stod(readLine());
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

// The sending side as the app builds it: the app's own builders over a store of its own, sending
// through the transfer feature's notifier. Its send ports are the app's, which also time each
// finished file as it is added to the send history.
class Sender {
 public:
  explicit Sender(const fs::path& home) {
    _loop.start();
    _loop.callSync([&] {
      AppFeaturesOptions options;
      options.transfer.decorateSendPorts = [this](SendPorts& app) -> std::unique_ptr<SendPorts> {
        return std::make_unique<Timed>(app, _finishedAt);
      };
      _app = std::make_unique<testing::HeadlessApp>(
          _loop, _ui,
          testing::HeadlessAppSetup{.home = home,
                                    .downloads = home / "downloads",
                                    .identity = [] { return generateSecurityContext(); },
                                    .deviceUuid = "bench-sender",
                                    .aliasAdjective = "Swift",
                                    .aliasFruit = "Plum"},
          std::move(options));
      // As the app does: the preference file is stored behind, once per burst.
      _app->store.persistence->preferences()->storeChangesEvery(_loop.scheduler(),
                                                                std::chrono::milliseconds(500));
      _app->store.settings->setSendMode(SendMode::multiple);
    });
  }
  ~Sender() {
    _loop.callSync([this] {
      _app->transfer().sender().clearAllSessions();
      _app->features->shutdown();
    });
    // Handlers still under way may hold parts of the app until the loop has stopped.
    _loop.stop();
    _app.reset();
  }

 private:
  // The app's send ports, stamping the time of every file added to the send history.
  class Timed final : public SendPorts {
   public:
    Timed(SendPorts& app, std::vector<SteadyClock::time_point>& finishedAt)
        : _app(app), _finishedAt(finishedAt) {}
    std::shared_ptr<const HttpClient> transferClient() override { return _app.transferClient(); }
    std::shared_ptr<const HttpClient> discoveryClient() override { return _app.discoveryClient(); }
    Device ownDevice() override { return _app.ownDevice(); }
    std::optional<std::string> deviceUuid() override { return _app.deviceUuid(); }
    SendMode sendMode() override { return _app.sendMode(); }
    void setProgress(const std::string& f, const std::string& s, double p) override {
      _app.setProgress(f, s, p);
    }
    void removeProgress(const std::string& s) override { _app.removeProgress(s); }
    void removeAllProgress() override { _app.removeAllProgress(); }
    void addSendHistory(const AddSendHistoryEntryAction& entry) override {
      _app.addSendHistory(entry);
      _finishedAt.push_back(SteadyClock::now());
    }
    void clearSelection() override { _app.clearSelection(); }

   private:
    SendPorts& _app;
    std::vector<SteadyClock::time_point>& _finishedAt;
  };

 public:
  // The files as the send tab holds them once picked.
  static std::vector<CrossFile> selection(const std::vector<fs::path>& files) {
    std::vector<CrossFile> items;
    items.reserve(files.size());
    for (const auto& path : files) {
      CrossFile item;
      item.name = path.filename().string();
      item.size = static_cast<std::int64_t>(fs::file_size(path));
      item.path = path.string();
      items.push_back(std::move(item));
    }
    return items;
  }

  // Sends the files in one background session; returns the seconds it took and whether all arrived.
  std::pair<double, bool> send(const std::vector<fs::path>& files, const Device& peer) {
    return send(selection(files), peer);
  }

  std::pair<double, bool> send(std::vector<CrossFile> items, const Device& peer) {
    _loop.callSync([this] { _finishedAt.clear(); });
    std::promise<void> done;
    const auto start = SteadyClock::now();
    auto& sender = _app->transfer().sender();
    asio::co_spawn(_loop.context(), sender.startSession(true, std::move(items), peer),
                   [&done](std::exception_ptr) { done.set_value(); });
    done.get_future().wait();
    const double took = seconds(SteadyClock::now() - start);
    // A background session that ended without a failed file is gone; anything left failed.
    const bool allSent = _loop.callSync([&] { return sender.state()->empty(); });
    _start = start;
    return {took, allSent};
  }

  // Times at which each file finished, from the start of the last send.
  std::vector<double> finishTimes() {
    return _loop.callSync([this] {
      std::vector<double> out;
      for (const auto& t : _finishedAt) out.push_back(seconds(t - _start));
      return out;
    });
  }

 private:
  CoreLoop _loop;
  // The notifier opens no page for a background session; nothing asks the user anything.
  testing::SilentUi _ui;
  // Written on the loop by the ports, read there too.
  std::vector<SteadyClock::time_point> _finishedAt;
  std::unique_ptr<testing::HeadlessApp> _app;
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

struct Options {
  std::uint64_t sizeMiB = 1024;
  std::vector<int> smallFiles{2000, 20000};
  fs::path dir = fs::temp_directory_path();
  std::string nginx = "/usr/sbin/nginx";
  int rounds = 3;
  // Only the Kestrow-to-Kestrow small-file sessions: no reference peer, no large file (the window's
  // benchmark takes its engine figure from this).
  bool kestrowOnly = false;
};

struct Rate {
  double perSecond = 0;      // by the wall clock: curl's start to its exit (Kestrow's offer included)
  double curlPerSecond = 0;  // by curl's own time per transfer (0 where curl is not the sender)
  double firstQuarter = 0;   // files/s
  double lastQuarter = 0;
  bool intact = true;
};

Rate smallRate(int files, double took, const std::vector<double>& times, bool intact) {
  Rate rate{.perSecond = files / took, .intact = intact && static_cast<int>(times.size()) == files};
  const std::size_t quarter = times.size() / 4;
  if (quarter > 1) {
    rate.firstQuarter = static_cast<double>(quarter) / times[quarter - 1];
    rate.lastQuarter = static_cast<double>(quarter) / (times.back() - times[times.size() - quarter - 1]);
  }
  return rate;
}

// The offer curl makes to Kestrow: the same record the app sends.
std::string offerFor(const std::vector<fs::path>& files, std::vector<std::string>& ids) {
  PrepareUploadRequestDto offer;
  offer.info.alias = "curl";
  offer.info.version = "2.1";
  offer.info.protocol = ProtocolType::http;
  offer.info.port = 7826;
  for (std::size_t i = 0; i < files.size(); ++i) {
    FileDto dto;
    dto.id = fmt::format("f{}", i);
    dto.fileName = files[i].filename().string();
    dto.size = static_cast<std::int64_t>(fs::file_size(files[i]));
    offer.files.insertOrAssign(dto.id, dto);
    ids.push_back(dto.id);
  }
  return toJson(offer).dump();
}

// curl to Kestrow: the offer, then every upload over one connection. Seconds from the offer on.
bench::CurlRun curlToKestrow(const std::vector<fs::path>& files, const ReceiverProcess& receiver, bool https,
                             const fs::path& work) {
  const std::string base = fmt::format("{}://127.0.0.1:{}", https ? "https" : "http", receiver.port);
  std::vector<std::string> ids;
  const std::string offer = offerFor(files, ids);
  // The offer counts: it is the receiver's work as much as the uploads are, from curl's connecting
  // to the end of the answer. Starting a second curl process for it, reading its answer and writing
  // curl's list of uploads is this benchmark's own work (nginx's run has none of it) and does not.
  const bench::CurlPost post = bench::curlPost(base + "/api/Zephrin/v2/prepare-upload", offer, work);
  const double offered = post.seconds;
  const auto answer = fromJson<PrepareUploadResponseDto>(nlohmann::ordered_json::parse(post.answer));
  std::vector<bench::CurlUpload> uploads;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string* token = answer.files.find(ids[i]);
    if (!token) throw std::runtime_error("Kestrow did not accept " + ids[i]);
    uploads.push_back({fmt::format("{}/api/Zephrin/v2/upload?sessionId={}&fileId={}&token={}", base,
                                   answer.sessionId, ids[i], *token),
                       files[i]});
  }
  bench::CurlRun run = bench::runCurl(uploads, true, work);
  run.seconds += offered;
  run.curlSeconds += offered;
  for (auto& t : run.finishTimes) t += offered;
  return run;
}

std::vector<bench::CurlUpload> nginxUploads(const std::vector<fs::path>& files, int port, bool https,
                                            const std::string& folder) {
  std::vector<bench::CurlUpload> uploads;
  for (const auto& file : files) {
    uploads.push_back({fmt::format("{}://127.0.0.1:{}/{}/{}", https ? "https" : "http", port, folder,
                                   file.filename().string()),
                       file});
  }
  return uploads;
}

int allSame(const std::vector<fs::path>& files, const fs::path& folder) {
  int same = 0;
  for (const auto& path : files) {
    same += sameContent(path, folder / path.filename()) ? 1 : 0;
    fs::remove(folder / path.filename());
  }
  return same;
}

std::string ratio(double value, double reference) {
  return reference > 0 ? fmt::format("{:.2f}x nginx", value / reference) : "no reference";
}

// One large file over HTTP and HTTPS, each way, against the baseline of a plain copy.
void sendLargeFile(const std::string& self, const Options& options, Sender& sender, const fs::path& dir,
                   const bench::NginxServer& nginx) {
  const fs::path source = dir / "source", destination = dir / "destination", work = dir / "work";
  const std::uint64_t size = options.sizeMiB << 20;
  const double mb = static_cast<double>(size) / 1e6;
  const fs::path big = source / "big.bin";
  writePattern(big, size, 1);

  // The disk's speed drifts while its cache fills and drains: the three ways of each figure run back
  // to back, each starting with no dirty pages left by the one before.
  const double baseline = [&] {
    ::sync();
    const double rate = mb / rawCopySeconds(big, destination / "baseline.bin");
    fs::remove(destination / "baseline.bin");
    return rate;
  }();
  fmt::print("baseline_copy_{}MiB: {:.1f} MB/s\n", options.sizeMiB, baseline);

  // The machine's write speed drifts from one second to the next (its memory is handed out lazily):
  // each figure is the best of a few rounds, the three ways running back to back in every round.
  for (const bool https : {false, true}) {
    const char* scheme = https ? "https" : "http";
    double best[3] = {0, 0, 0};
    bool same[3] = {true, true, true};
    for (int round = 0; round < options.rounds; ++round) {
      double rates[3] = {0, 0, 0};
      ::sync();
      const auto toNginx = bench::runCurl(
          nginxUploads({big}, https ? nginx.httpsPort : nginx.httpPort, https, "."), false, work);
      same[0] = same[0] && toNginx.failed == 0 && sameContent(big, destination / "big.bin");
      fs::remove(destination / "big.bin");
      rates[0] = mb / toNginx.seconds;
      {
        ReceiverProcess receiver(self, destination, https);
        ::sync();
        const auto run = curlToKestrow({big}, receiver, https, work);
        same[1] = same[1] && run.failed == 0 && sameContent(big, destination / "big.bin");
        fs::remove(destination / "big.bin");
        receiver.stop();
        rates[1] = mb / run.seconds;
      }
      {
        ReceiverProcess receiver(self, destination, https);
        ::sync();
        const auto [took, ok] = sender.send({big}, peerAt(receiver, https));
        same[2] = same[2] && ok && sameContent(big, destination / "big.bin");
        fs::remove(destination / "big.bin");
        receiver.stop();
        rates[2] = mb / took;
      }
      fmt::print("  round {} over {}: nginx {:.1f}, curl to Kestrow {:.1f}, Kestrow to Kestrow {:.1f} MB/s\n",
                 round + 1, scheme, rates[0], rates[1], rates[2]);
      for (int i = 0; i < 3; ++i) best[i] = std::max(best[i], rates[i]);
      std::fflush(stdout);
    }
    const char* ways[3] = {"curl_to_nginx", "curl_to_kestrow", "kestrow_to_kestrow"};
    for (int i = 0; i < 3; ++i) {
      fmt::print("{}_{}MiB_{}: {:.1f} MB/s{}{}\n", scheme, options.sizeMiB, ways[i], best[i],
                 i == 0 ? "" : " (" + ratio(best[i], best[0]) + ")", same[i] ? "" : " BYTES DIFFER");
    }
    std::fflush(stdout);
  }
  fs::remove(big);
}

int runSender(const std::string& self, const Options& options) {
  const fs::path dir = options.dir / fmt::format("kestrow-bench-{}", ::getpid());
  const fs::path source = dir / "source", destination = dir / "destination", work = dir / "work";
  fs::create_directories(source);
  fs::create_directories(destination);
  fs::create_directories(work);
  std::optional<bench::NginxServer> nginx;
  if (!options.kestrowOnly) nginx.emplace(options.nginx, dir / "nginx", destination);
  Sender sender(dir / "sender");
  if (nginx) sendLargeFile(self, options, sender, dir, *nginx);

  const int largest = *std::max_element(options.smallFiles.begin(), options.smallFiles.end());
  for (const int count : options.smallFiles) {
    const fs::path folder = source / fmt::format("small-{}", count);
    fs::create_directories(folder);
    std::vector<fs::path> small;
    for (int i = 0; i < count; ++i) {
      small.push_back(folder / fmt::format("f{:05}.bin", i));
      writePattern(small.back(), 4096, static_cast<std::uint32_t>(i + 2));
    }
    auto print = [&](const char* way, const Rate& rate, double reference) {
      fmt::print(
          "small_4KiB_x{}_{}: {:.0f} files/s ({}; first quarter {:.0f}/s, last quarter {:.0f}/s, {:.2f}x the "
          "first){}{}\n",
          count, way, rate.perSecond,
          reference > 0 ? ratio(rate.perSecond, reference) : (nginx ? "the reference" : "no reference"),
          rate.firstQuarter, rate.lastQuarter,
          rate.firstQuarter > 0 ? rate.lastQuarter / rate.firstQuarter : 0,
          rate.curlPerSecond > 0 ? fmt::format("; by curl's own time {:.0f} files/s", rate.curlPerSecond)
                                 : "",
          rate.intact ? "" : " SOME FAILED OR DIFFER");
      std::fflush(stdout);
    };

    Rate nginxRate;
    if (nginx) {
      ::sync();
      const fs::path nginxFolder = destination / fmt::format("small-{}", count);
      const auto toNginx =
          bench::runCurl(nginxUploads(small, nginx->httpPort, false, nginxFolder.filename()), false, work);
      nginxRate = smallRate(count, toNginx.seconds, toNginx.finishTimes,
                            toNginx.failed == 0 && allSame(small, nginxFolder) == count);
      nginxRate.curlPerSecond = count / toNginx.curlSeconds;
      fs::remove_all(nginxFolder);
      print("curl_to_nginx", nginxRate, 0);
    }
    if (nginx) {
      ReceiverProcess receiver(self, destination, false);
      ::sync();
      const auto run = curlToKestrow(small, receiver, false, work);
      receiver.stop();
      Rate rate = smallRate(count, run.seconds, run.finishTimes,
                            run.failed == 0 && allSame(small, destination) == count);
      rate.curlPerSecond = count / run.curlSeconds;
      print("curl_to_kestrow", rate, nginxRate.perSecond);
    }
    {
      // As the app runs: both histories written for every file.
      ReceiverProcess receiver(self, destination, false, true);
      ::sync();
      // The selection is there before the session starts (the user picked the files): it is part
      // of the sender's idle memory, not of what the session adds.
      auto items = Sender::selection(small);
      const double receiverIdle = receiver.mark();
      const double senderIdle = markMemoryMiB();
      const auto [took, ok] = sender.send(std::move(items), peerAt(receiver, false));
      const double senderPeak = peakMemoryMiB();
      const double receiverPeak = receiver.stop();
      print("kestrow_to_kestrow_with_histories",
            smallRate(count, took, sender.finishTimes(), ok && allSame(small, destination) == count),
            nginxRate.perSecond);
      if (count == largest) {
        fmt::print("memory_growth_x{}_receiver: {:.1f} MiB (idle {:.1f}, peak {:.1f})\n", count,
                   receiverPeak - receiverIdle, receiverIdle, receiverPeak);
        fmt::print("memory_growth_x{}_sender: {:.1f} MiB (idle {:.1f}, peak {:.1f})\n", count,
                   senderPeak - senderIdle, senderIdle, senderPeak);
        std::fflush(stdout);
      }
    }
    fs::remove_all(folder);
  }
  fs::remove_all(dir);
  return 0;
}

void printUsage() {
  std::puts(
      "usage: transfer_bench [--size-mib N] [--files N[,N...]] [--rounds N] [--dir PATH] [--nginx PATH]\n"
      "                      [--kestrow-only]\n"
      "  Sends one large file (default 1024 MiB) over HTTP and HTTPS, then sessions of 4 KiB files\n"
      "  (default 2000,20000) over one kept-alive connection: curl to nginx, curl to Kestrow, and\n"
      "  Kestrow to Kestrow, all on 127.0.0.1 in the same run. Each large-file figure is the best of\n"
      "  --rounds rounds (default 3). Files go under --dir (default the\n"
      "  temporary folder). --nginx names the nginx binary (default /usr/sbin/nginx); it needs the\n"
      "  WebDAV module. Run it through bench/transfer/run_reference.sh, which installs nginx and\n"
      "  runs it inside a loopback-only network namespace. --kestrow-only runs only the small-file\n"
      "  sessions from Kestrow to Kestrow (no nginx, no curl, no large file).");
}

}  // namespace

int main(int argc, char** argv) {
  // As the app does (both the sending and the receiving processes).
  useOneMemoryArena();
  ::signal(SIGPIPE, SIG_IGN);
  const std::string self = fs::canonical("/proc/self/exe").string();
  if (argc >= 5 && std::string(argv[1]) == "--receiver") {
    return runBenchReceiver(argv[2], std::string(argv[3]) == "https", std::string(argv[4]) == "history",
                            peakMemoryMiB, markMemoryMiB);
  }
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      printUsage();
      return 0;
    }
    if (flag == "--kestrow-only") {
      options.kestrowOnly = true;
      continue;
    }
    if (i + 1 >= argc) {
      printUsage();
      return 2;
    }
    const std::string value = argv[++i];
    if (flag == "--size-mib") {
      options.sizeMiB = std::stoull(value);
    } else if (flag == "--files") {
      options.smallFiles.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) options.smallFiles.push_back(std::stoi(item));
    } else if (flag == "--rounds") {
      options.rounds = std::max(1, std::stoi(value));
    } else if (flag == "--dir") {
      options.dir = value;
    } else if (flag == "--nginx") {
      options.nginx = value;
    } else {
      printUsage();
      return 2;
    }
  }
  LogRoot::setThreshold(LogLevel::warning);
  try {
    return runSender(self, options);
  } catch (const std::exception& e) {
    std::cerr << "transfer_bench: " << e.what() << "\n";
    return 1;
  }
}
