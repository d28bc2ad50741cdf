/*
 * Installs SIGTERM and SIGINT handlers that write a byte to a non-blocking pipe. A socket notifier
 * watches the pipe's read end from the event loop and quits the application. The destructor
 * restores default handling before closing the pipe.
 */
#include "shell/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace kestrow {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(pipeFds[1], &byte, 1);
}

}  // namespace

QuitSignals::QuitSignals() {
  // If the pipe cannot be made, no handler is installed and both signals are left as they were.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  _notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
  connect(_notifier.get(), &QSocketNotifier::activated, this, [] {
    char buffer[16];
    while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

QuitSignals::~QuitSignals() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  _notifier.reset();
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace kestrow
