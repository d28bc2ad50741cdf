// Download speed of the web share against nginx serving the same file in the same run, and the
// sender's peak memory. A real server with the web share routes on 127.0.0.1, the file shared with
// auto-accept; curl downloads it to /dev/null from each server in turns after the file is in the page
// cache, and the best and the median of each are printed. nginx is Debian's, started by this program with a
// temporary configuration (one worker, sendfile on, as Debian ships it) and stopped by its own pid.
// Both servers run on one CPU and curl on another: left to the scheduler, where the three land swings
// single rounds by a third, far more than the servers differ.
//
//   kestrow_bench_webshare [size in MiB, default 1024] [piece size in KiB, default the controller's]

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cctype>
#include <cstdio>
#include <string>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/files/file_io_pool.h"
#include "core/net/security/tls_identity.h"
#include "core/net/server/send_controller.h"
#include "core/net/server/server_service.h"
#include "core/runtime/core_loop.h"
#include "support/process_stats.h"

namespace fs = std::filesystem;
using namespace kestrow;

namespace {

using testing::commandOutput;
using testing::peakMiB;

std::string curlPrefix;  // runs curl on its own CPU

// MiB/s of curl downloading `url` to nowhere; 0 when the download failed.
double speed(const std::string& url, std::uint64_t size) {
  const auto out =
      commandOutput(curlPrefix + "curl -s -o /dev/null -w '%{size_download} %{time_total}' '" + url + "'");
  std::uint64_t got = 0;
  double seconds = 0;
  if (std::sscanf(out.c_str(), "%lu %lf", &got, &seconds) != 2 || got != size || seconds <= 0) {
    fmt::print(stderr, "download of {} failed: {}\n", url, out);
    return 0;
  }
  return static_cast<double>(size) / (1024.0 * 1024.0) / seconds;
}

// Pins this thread (and every thread and process it starts later) to one CPU and curl to another.
void pinServersAndClient() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || commandOutput("command -v taskset").empty())
    return;
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
  }
  if (cpus.size() < 2) return;
  cpu_set_t servers;
  CPU_ZERO(&servers);
  CPU_SET(cpus[cpus.size() - 2], &servers);
  if (::sched_setaffinity(0, sizeof servers, &servers) != 0) return;
  curlPrefix = fmt::format("taskset -c {} ", cpus.back());
  fmt::print("servers on CPU {}, curl on CPU {}\n", cpus[cpus.size() - 2], cpus.back());
}

std::string nginxBinary() {
  for (const char* path : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (fs::exists(path)) return path;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0]))) {
    std::printf(
        "usage: kestrow_bench_webshare [size in MiB, default 1024] [piece size in KiB] [rounds, default 5]\n"
        "  Downloads one file with curl from the web share and from nginx in the same run, the two\n"
        "  taking turns (each leading every other round); prints the best and the median of each.\n");
    return argv[1] == std::string("--help") ? 0 : 2;
  }
  const std::uint64_t mib = argc > 1 ? std::stoull(argv[1]) : 1024;
  const std::uint64_t size = mib * 1024 * 1024;
  const fs::path dir = fs::temp_directory_path() / fmt::format("kestrow-webshare-bench-{}", ::getpid());
  fs::create_directories(dir / "www");
  const fs::path file = dir / "www" / "shared.bin";
  {
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t m = 0; m < mib; ++m) {
      for (std::size_t i = 0; i < block.size(); i += 64) block[i] = static_cast<char>((m * 131 + i) & 0xFF);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  commandOutput("cat '" + file.string() + "' > /dev/null");
  pinServersAndClient();

  CoreLoop loop;
  loop.start();
  FileIoPool pool;
  SettingsState initial;
  initial.alias = "Bench";
  initial.port = 0;
  initial.https = false;
  initial.shareViaLinkAutoAccept = true;
  Notifier<SettingsState> settings(initial);
  const StoredSecurityContext identity = generateSecurityContext();
  ServerServiceDependencies deps;
  deps.executor = loop.context().get_executor();
  deps.settings = &settings;
  deps.identity = [&identity] { return identity; };
  deps.randomAlias = [] { return std::string("Bench"); };
  deps.clients = [] { return std::shared_ptr<const HttpClientCollection>(); };
  deps.localIps = [] { return std::vector<std::string>{"127.0.0.1"}; };
  deps.ownDevice = [] { return Device{}; };
  deps.bindAddress = "127.0.0.1";
  ServerService server(std::move(deps));
  SendControllerOptions options;
  if (argc > 2) options.chunkSize = std::stoull(argv[2]) * 1024;
  server.attachWebSend(std::make_shared<SendController>(server, settings, SendControllerPorts{}, pool,
                                                        Clock::system(), options));
  const int port = loop.callSync([&] { return static_cast<int>(server.startServerFromSettings()->port); });
  CrossFile item;
  item.name = "shared.bin";
  item.size = static_cast<std::int64_t>(size);
  item.path = file.string();
  loop.callSync([&] { server.initializeWebSend({item}); });
  const std::string base = fmt::format("http://127.0.0.1:{}", port);
  commandOutput("curl -s -X POST -o /dev/null '" + base + "/api/Zephrin/v2/prepare-download'");
  const std::string fileId =
      loop.callSync([&] { return server.state()->value().webSendState->files.keys().at(0); });
  const double idlePeak = peakMiB();

  const std::string webShareUrl = base + "/api/Zephrin/v2/download?sessionId=127.0.0.1&fileId=" + fileId;

  // nginx serves the same file next to the web share; the two take turns, so that the machine's drift
  // meets both alike.
  pid_t child = -1;
  std::string nginxUrl;
  const std::string binary = nginxBinary();
  if (binary.empty()) {
    fmt::print(stderr, "nginx is not installed (bench/webshare/run.sh installs it)\n");
  } else {
    const int nginxPort = port == 65535 ? 65534 : port + 1;
    std::ofstream conf(dir / "nginx.conf");
    conf << fmt::format(
        "daemon off;\nworker_processes 1;\npid {0}/nginx.pid;\nerror_log {0}/error.log;\n"
        "events {{ worker_connections 64; }}\n"
        "http {{\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
        "  client_body_temp_path {0}/body;\n  proxy_temp_path {0}/proxy;\n  fastcgi_temp_path {0}/fastcgi;\n"
        "  uwsgi_temp_path {0}/uwsgi;\n  scgi_temp_path {0}/scgi;\n"
        "  default_type application/octet-stream;\n"
        "  server {{ listen 127.0.0.1:{1}; root {0}/www; }}\n}}\n",
        dir.string(), nginxPort);
    conf.close();
    child = ::fork();
    if (child == 0) {
      ::execl(binary.c_str(), binary.c_str(), "-p", dir.c_str(), "-c", (dir / "nginx.conf").c_str(),
              static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    nginxUrl = fmt::format("http://127.0.0.1:{}/shared.bin", nginxPort);
    for (int i = 0; i < 100 && commandOutput("curl -s -o /dev/null -w '%{http_code}' -r 0-0 '" + nginxUrl +
                                             "'") != "206";
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // Each leads every other round: whichever runs first meets a machine that has just been idle.
  const int rounds = argc > 3 ? std::max(1, std::stoi(argv[3])) : 5;
  std::vector<double> ours, theirs;
  for (int round = 0; round < rounds; ++round) {
    const bool nginxFirst = round % 2 == 1 && !nginxUrl.empty();
    const double before = nginxFirst ? speed(nginxUrl, size) : 0;
    const double webShareSpeed = speed(webShareUrl, size);
    if (webShareSpeed == 0) {
      ours.clear();
      break;
    }
    const double nginxSpeed = nginxUrl.empty() ? 0 : nginxFirst ? before : speed(nginxUrl, size);
    ours.push_back(webShareSpeed);
    theirs.push_back(nginxSpeed);
    fmt::print("round {}: web share {:.0f}, nginx {:.0f} MiB/s{}\n", round + 1, webShareSpeed, nginxSpeed,
               nginxFirst ? " (nginx first)" : "");
  }
  const auto best = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
  };
  const auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double webShare = best(ours), nginx = best(theirs);
  const double webShareMedian = median(ours), nginxMedian = median(theirs);
  const double senderPeak = peakMiB();
  if (child > 0) {
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
  }
  loop.callSync([&] { server.stopServer(); });
  loop.stop();
  fs::remove_all(dir);

  fmt::print("file_mib {} piece_kib {}\n", mib, options.chunkSize / 1024);
  fmt::print("webshare_download_mib_per_s {:.0f}\n", webShare);
  fmt::print("nginx_download_mib_per_s {:.0f}\n", nginx);
  fmt::print("webshare_to_nginx_ratio {:.2f}\n", nginx > 0 ? webShare / nginx : 0.0);
  fmt::print("median_webshare_mib_per_s {:.0f} nginx {:.0f} ratio {:.2f}\n", webShareMedian, nginxMedian,
             nginxMedian > 0 ? webShareMedian / nginxMedian : 0.0);
  fmt::print("sender_peak_rss_mib {:.1f} (before the downloads {:.1f})\n", senderPeak, idlePeak);
  return webShare > 0 ? 0 : 1;
}
