/*
 * Runs the test receiver program as a child process, with one pipe to its standard input and one
 * from its standard output. The constructor blocks until the child writes "ready <port>" and takes
 * the port from that line. The write end of the stdin pipe stays open as the quit signal: `stop`
 * closes it and waits up to 10 s, while `kill` sends SIGKILL and reaps the child. `alive` reaps
 * without blocking and clears `_pid`, and `kill` and `residentBytes` then see the process as gone.
 */
#include "receiver_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kestrow::hostile {

namespace {

// The first start sets up the receiver's home (settings, stored identity); a loaded machine may take a while.
constexpr int startLimitMillis = 30'000;

// The first line the child writes, read without waiting past the start limit.
std::string readLine(int fd) {
  std::string line;
  // One deadline covers the whole line, so a child that writes slowly still fails after 30 s.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startLimitMillis);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
      throw std::runtime_error("the receiver did not start in time");
    }
    char c;
    // One byte at a time, so nothing after the newline is taken from the pipe. A result of 0 means
    // the child closed its output, for example because exec failed.
    if (::read(fd, &c, 1) != 1) throw std::runtime_error("the receiver ended before it was ready");
    if (c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

ReceiverProcess::ReceiverProcess(const std::filesystem::path& destination, const std::filesystem::path& home,
                                 std::vector<std::string> flags) {
  std::vector<std::string> args{KESTROW_TEST_RECEIVER, "--dir", destination.string(), "--home",
                                home.string()};
  args.insert(args.end(), flags.begin(), flags.end());
  std::vector<char*> argv;
  // The pointers point into `args`, which must outlive the execv call.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int toChild[2], fromChild[2];
  // O_CLOEXEC closes every pipe end in the child at exec, except the copies that dup2 puts on 0
  // and 1, which do not keep the flag.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  _pid = ::fork();
  if (_pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // Once this end is closed, the child's standard input reaches end of file.
  _stdin = toChild[1];
  try {
    const std::string line = readLine(fromChild[0]);
    ::close(fromChild[0]);
    // rfind with position 0 only tests the prefix.
    if (line.rfind("ready ", 0) != 0) throw std::runtime_error("the receiver said: " + line);
    // "ready 41234" gives substr(6) "41234".
    _port = std::stoi(line.substr(6));
  } catch (...) {
    ::close(fromChild[0]);
    // Reaps the child and closes `_stdin`, so a failed start leaves no process running.
    kill();
    throw;
  }
}

ReceiverProcess::~ReceiverProcess() {
  kill();
}

bool ReceiverProcess::alive() {
  if (_pid <= 0) return false;
  int status = 0;
  // 0 means still running. A reaped pid or an error both mark the process gone.
  if (::waitpid(_pid, &status, WNOHANG) == 0) return true;
  _pid = -1;
  return false;
}

std::size_t ReceiverProcess::residentBytes() const {
  // After the process has gone, `_pid` is -1 and this path does not exist, so nothing is read and
  // the result is 0.
  std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // "VmRSS:    12345 kB" gives 12345 * 1024, because stoull skips the leading spaces and stops
    // at " kB".
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // given in kB
  }
  return 0;
}

void ReceiverProcess::stop() {
  if (_stdin >= 0) {
    ::close(_stdin);
    _stdin = -1;
  }
  // 1000 polls 10 ms apart is the 10 s limit.
  for (int i = 0; i < 1000 && alive(); ++i) ::usleep(10'000);
  kill();
}

// The blocking waitpid reaps the child, so no zombie is left and the pid is not reused while
// `_pid` still holds it.
void ReceiverProcess::kill() {
  if (_pid > 0) {
    ::kill(_pid, SIGKILL);
    int status = 0;
    ::waitpid(_pid, &status, 0);
    _pid = -1;
  }
  if (_stdin >= 0) {
    ::close(_stdin);
    _stdin = -1;
  }
}

}  // namespace kestrow::hostile
