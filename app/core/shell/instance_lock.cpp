/*
 * Implements a non-blocking single-instance lock. tryAcquire opens or creates the lock file, takes
 * an exclusive flock on it and returns an object that owns the descriptor. A move hands the
 * descriptor over and leaves the source unusable, with fd -1. The destructor and move assignment
 * close any descriptor the object owns, which releases the lock.
 */
#include "core/shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace kestrow {

InstanceLock InstanceLock::tryAcquire(const std::filesystem::path& file) {
  std::error_code ec;
  // Missing parent directories are created, and errors are ignored here because the open below
  // reports them.
  std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {State::unusable, -1};
  // EINTR retries the flock. EWOULDBLOCK means another process holds the lock; any other error
  // means nothing is known. In both of those cases the descriptor is closed first.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const auto state = errno == EWOULDBLOCK ? State::heldByAnother : State::unusable;
    ::close(fd);
    return {state, -1};
  }
  return {State::acquired, fd};
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : _state(std::exchange(other._state, State::unusable)), _fd(std::exchange(other._fd, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    if (_fd >= 0) ::close(_fd);
    _state = std::exchange(other._state, State::unusable);
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  if (_fd >= 0) ::close(_fd);
}

}  // namespace kestrow
