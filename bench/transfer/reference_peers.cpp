/*
 * Runs the reference peers of the transfer benchmark as child processes: nginx taking PUT uploads
 * over HTTP and HTTPS on loopback, and curl as the sender. Every child starts through spawn and is
 * reaped through waitFor. NginxServer picks two free loopback ports, makes a self-signed
 * certificate and a config in its directory, starts nginx, and returns only once both ports accept
 * connections; its destructor stops it. runCurl hands one curl process every upload through a
 * config file and reads one status line per finished upload from curl's standard error, while
 * curlPost sends one JSON body and returns the answer with curl's own time.
 */
#include "reference_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace bench {

namespace {

// Debian's curl by its path, for both peers: another curl earlier on the PATH (a newer build with
// other defaults) would make the figures of one run incomparable with another's.
constexpr const char* curlBinary = "/usr/bin/curl";

// The argv array is built before the fork, so the child only redirects and execs. Its pointers
// point into `args`, which lives until exec replaces the image. A descriptor of -1 leaves the
// parent's own in place. A failed exec ends the child with 127, which waitFor then reports.
pid_t spawn(const std::vector<std::string>& args, int stdoutFd = -1, int stderrFd = -1) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (stdoutFd >= 0) ::dup2(stdoutFd, STDOUT_FILENO);
    if (stderrFd >= 0) ::dup2(stderrFd, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork failed");
  return pid;
}

// Returns the child's exit code, or -1 when it did not exit normally, as when a signal ended it.
int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool answers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// Binding to port 0 lets the kernel choose a port, read back with getsockname; the socket is
// closed before returning, so the server binds that number anew.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

std::pair<fs::path, fs::path> makeCertificate(const fs::path& dir) {
  const fs::path cert = dir / "cert.pem", key = dir / "key.pem";
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid =
      spawn({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-days", "1", "-subj", "/CN=127.0.0.1", "-keyout", key.string(), "-out", cert.string()},
            devNull, devNull);
  ::close(devNull);
  if (waitFor(pid) != 0) throw std::runtime_error("openssl could not make a certificate");
  return {cert, key};
}

NginxServer::NginxServer(const std::string& binary, const fs::path& dir, const fs::path& root) {
  fs::create_directories(dir / "body");
  const auto [cert, key] = makeCertificate(dir);
  httpPort = freeLoopbackPort();
  httpsPort = freeLoopbackPort();
  // One worker, no access log, bodies buffered on the destination's file system (so that a PUT
  // ends in a rename, as Kestrow's own files do), and enough requests per connection for the
  // largest session. The body buffer and the quiet time of a kept-alive connection are Kestrow's
  // own (the file saver's 128 KiB chunks; the HTTP server's 20 s).
  std::ofstream(dir / "nginx.conf") << fmt::format(
      R"(
user root root;
worker_processes 1;
daemon off;
master_process on;
pid {dir}/nginx.pid;
error_log {dir}/error.log warn;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {dir}/body;
  proxy_temp_path {dir}/body;
  fastcgi_temp_path {dir}/body;
  uwsgi_temp_path {dir}/body;
  scgi_temp_path {dir}/body;
  client_max_body_size 0;
  client_body_buffer_size 128k;
  keepalive_requests 1000000;
  keepalive_timeout 20s;
  server {{
    listen 127.0.0.1:{http};
    listen 127.0.0.1:{https} ssl;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    root {root};
    location / {{
      dav_methods PUT;
      create_full_put_path on;
      dav_access user:rw group:r all:r;
    }}
  }}
}}
)",
      fmt::arg("dir", dir.string()), fmt::arg("http", httpPort), fmt::arg("https", httpsPort),
      fmt::arg("cert", cert.string()), fmt::arg("key", key.string()), fmt::arg("root", root.string()));
  // nginx's standard output and error both go to stderr.log, which the timeout error below points
  // to.
  const int log = ::open((dir / "stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  _pid = spawn({binary, "-p", dir.string(), "-c", (dir / "nginx.conf").string()}, log, log);
  ::close(log);
  // Polls at most 200 times, 25 ms apart, so about five seconds. A throwing constructor never runs
  // the destructor, so nginx is stopped and reaped here before the throw.
  for (int i = 0; i < 200; ++i) {
    if (answers(httpPort) && answers(httpsPort)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ::kill(_pid, SIGTERM);
  waitFor(_pid);
  throw std::runtime_error("nginx did not start; see " + (dir / "stderr.log").string());
}

// SIGQUIT asks nginx to shut down gracefully; waiting on it keeps the process from staying a
// zombie.
NginxServer::~NginxServer() {
  if (_pid > 0) {
    ::kill(_pid, SIGQUIT);
    waitFor(_pid);
  }
}

CurlRun runCurl(const std::vector<CurlUpload>& uploads, bool post, const fs::path& configDir) {
  const fs::path config = configDir / "curl.config";
  {
    // insecure accepts the self-signed certificate, and the empty Expect header keeps curl from
    // waiting for 100 Continue. Without `post`, upload-file sends each file as a PUT.
    std::ofstream out(config);
    // Status lines go to standard error, which is not buffered: each arrives when its upload ends.
    out << "silent\nshow-error\ninsecure\nheader = \"Expect:\"\nwrite-out = \"%{stderr}%{http_code} "
           "%{time_total}\\n\"\n";
    if (post) out << "request = \"POST\"\nheader = \"Content-Type: application/octet-stream\"\n";
    for (const auto& upload : uploads) {
      out << "url = \"" << upload.url << "\"\nupload-file = \"" << upload.file.string()
          << "\"\noutput = \"/dev/null\"\n";
    }
  }
  int errPipe[2];
  if (::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  CurlRun run;
  const auto start = SteadyClock::now();
  const pid_t pid = spawn({curlBinary, "--config", config.string()}, -1, errPipe[1]);
  ::close(errPipe[1]);
  FILE* errors = ::fdopen(errPipe[0], "r");
  char line[512];
  std::string other;
  while (std::fgets(line, sizeof line, errors)) {
    const auto now = SteadyClock::now();
    const std::string text(line);
    // "<status> <seconds>": the status of one upload and the time curl itself took for it.
    int code = 0;
    double took = 0;
    // A status line counts only with both fields parsed, its newline present (a line cut at 511
    // characters has none) and a code of at least 100. Finish times are measured from the start of
    // the curl process, and any code outside 2xx counts as a failure.
    if (std::sscanf(line, "%3d %lf", &code, &took) == 2 && text.back() == '\n' && code >= 100) {
      run.finishTimes.push_back(std::chrono::duration<double>(now - start).count());
      run.curlSeconds += took;
      if (code / 100 != 2) ++run.failed;
    } else {
      other += text;
    }
  }
  ::fclose(errors);
  const int status = waitFor(pid);
  run.seconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  // Uploads that never gave a status line count as failed: 10 uploads with 7 lines add 3. The min
  // keeps the subtraction from wrapping. Up to 2000 characters of curl's other output are printed.
  if (status != 0 || run.finishTimes.size() != uploads.size()) {
    run.failed += static_cast<int>(uploads.size() - std::min(uploads.size(), run.finishTimes.size()));
    if (!other.empty()) fmt::print(stderr, "curl: {}", other.substr(0, 2000));
  }
  return run;
}

// The body goes through a file (@path), the answer into another file, and curl's -w time through
// its standard output into a third.
CurlPost curlPost(const std::string& url, const std::string& body, const fs::path& dir) {
  const fs::path in = dir / "post-body.json", out = dir / "post-answer.json", took = dir / "post-time.txt";
  std::ofstream(in) << body;
  const int tookFd = ::open(took.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (tookFd < 0) throw std::runtime_error("cannot write " + took.string());
  const pid_t pid =
      spawn({curlBinary, "-sS", "-k", "-X", "POST", "-H", "Content-Type: application/json", "--data-binary",
             "@" + in.string(), "-o", out.string(), "-w", "%{time_total}", url},
            tookFd);
  ::close(tookFd);
  if (waitFor(pid) != 0) throw std::runtime_error("curl could not post to " + url);
  CurlPost post;
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  post.answer = text.str();
  // A failed read leaves zero, so a missing time throws as well as a non-positive one.
  std::ifstream(took) >> post.seconds;
  if (post.seconds <= 0) throw std::runtime_error("curl did not say how long the post took");
  return post;
}

}  // namespace bench
