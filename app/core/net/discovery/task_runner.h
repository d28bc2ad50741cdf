#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/net/discovery/async_stream.h"
#include "core/net/discovery/spawn.h"

namespace kestrow {

// Runs a queue of tasks with at most `concurrency` in flight and feeds their values, in the order they
// finish, into one stream. The stream closes when the last runner finds the queue empty, or, after
// stop(), when the first one does; values that finish later are dropped. Lives on one executor.
template <class T>
class TaskRunner : public std::enable_shared_from_this<TaskRunner<T>> {
 public:
  using TaskFn = std::function<boost::asio::awaitable<T>()>;

  static std::shared_ptr<TaskRunner> create(boost::asio::any_io_executor executor, int concurrency,
                                            std::vector<TaskFn> tasks) {
    std::shared_ptr<TaskRunner> runner(new TaskRunner(executor, concurrency));
    for (auto& task : tasks) runner->_queue.push_back(std::move(task));
    // A runner without tasks never closes its stream: nothing would ever end it.
    runner->_stayAlive = runner->_queue.empty();
    runner->fireRunners();
    return runner;
  }

  AsyncStreamPtr<T> stream() const { return _stream; }
  void stop() { _stopped = true; }
  int runnerCount() const { return _runnerCount; }

 private:
  TaskRunner(boost::asio::any_io_executor executor, int concurrency)
      : _executor(executor), _concurrency(concurrency), _stream(std::make_shared<AsyncStream<T>>(executor)) {}

  void fireRunners() {
    while (!_queue.empty() && _runnerCount < _concurrency && !_stream->closed()) {
      ++_runnerCount;
      spawnDetached(
          _executor, [self = this->shared_from_this()] { return self->runner(); }, "TaskRunner");
    }
  }

  boost::asio::awaitable<void> runner() {
    while (!_queue.empty()) {
      TaskFn task = std::move(_queue.front());
      _queue.pop_front();
      try {
        _stream->add(co_await task());
      } catch (...) {
        // A failed task leaves no value; the runner goes on so that the stream still ends.
      }
    }
    const bool last = _runnerCount == 1;
    --_runnerCount;
    if (_stopped || (last && !_stayAlive)) _stream->close();
  }

  boost::asio::any_io_executor _executor;
  int _concurrency;
  AsyncStreamPtr<T> _stream;
  std::deque<TaskFn> _queue;
  int _runnerCount = 0;
  bool _stopped = false;
  bool _stayAlive = false;
};

}  // namespace kestrow
