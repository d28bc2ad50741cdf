#pragma once

#include <filesystem>
#include <memory>

namespace kestrow {

// The mark of the one running instance of a profile: an advisory lock on a file that the instance
// holds for as long as it lives. The system lets it go when the process ends, crashed or not, so a
// start that cannot take it knows for sure that an instance is running, whether or not that instance
// answers on its port yet.
class InstanceLock {
 public:
  enum class State {
    acquired,  // this process is the running instance
    heldByAnother,
    unusable,  // the file cannot be made or locked: nothing is known
  };

  // Tries once, without waiting.
  static InstanceLock tryAcquire(const std::filesystem::path& file);

  InstanceLock() = default;
  InstanceLock(InstanceLock&&) noexcept;
  InstanceLock& operator=(InstanceLock&&) noexcept;
  ~InstanceLock();

  State state() const { return _state; }
  bool acquired() const { return _state == State::acquired; }

 private:
  InstanceLock(State state, int fd) : _state(state), _fd(fd) {}

  State _state = State::unusable;
  int _fd = -1;
};

}  // namespace kestrow
