#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <functional>
#include <memory>

namespace kestrow {

// A few threads for blocking disk work (writes, syncs, folder creation), so that the core loop never
// waits on the disk while it serves sockets. A job is started from the loop and awaited there later,
// which lets one upload read its next chunk from the network while the previous one is written.
class FileIoPool {
 public:
  class Job;

  explicit FileIoPool(std::size_t threads = 2);
  // Waits for the jobs that are running.
  ~FileIoPool();
  FileIoPool(const FileIoPool&) = delete;
  FileIoPool& operator=(const FileIoPool&) = delete;

  // Runs `work` on a pool thread; its end is reported back on `resumeOn`. Whatever `work` needs must be
  // owned by the work itself: the job may outlive the coroutine that started it.
  std::shared_ptr<Job> start(boost::asio::any_io_executor resumeOn, std::function<void()> work);
  // start() and wait() in one; rethrows what `work` threw. `work` is copied before the first suspension.
  boost::asio::awaitable<void> run(const std::function<void()>& work);

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

// One started job. Used on the loop that started it only.
class FileIoPool::Job {
 public:
  ~Job();
  bool done() const;
  // Resumes once the work has ended; rethrows what it threw. At most one waiter at a time.
  boost::asio::awaitable<void> wait();

  struct State;
  explicit Job(std::shared_ptr<State> state) : _state(std::move(state)) {}

 private:
  std::shared_ptr<State> _state;
};

}  // namespace kestrow
