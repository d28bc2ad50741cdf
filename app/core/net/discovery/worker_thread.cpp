#include "core/net/discovery/worker_thread.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <optional>
#include <thread>

#include "core/runtime/core_loop_thread.h"
#include "core/runtime/logger.h"

namespace kestrow {

struct WorkerThread::Impl {
  boost::asio::io_context context{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  std::thread thread;
  std::atomic<bool> killed{false};
};

WorkerThread::WorkerThread(std::string name) : _name(std::move(name)), _impl(std::make_unique<Impl>()) {
  _impl->guard.emplace(_impl->context.get_executor());
  _impl->thread = std::thread([impl = _impl.get(), name = _name] {
    // A worker is a loop of its own and owns its state (its copy of the sync state among it): the
    // check that state changes only on its owner's loop holds for it as for the core loop.
    detail::markCoreLoopThread();
    while (!impl->context.stopped()) {
      try {
        impl->context.run();
      } catch (const std::exception& e) {
        // An escaped error must not end the worker: later requests still get served.
        Logger::named("ChildIsolateMain").severe("Unhandled error in " + name, e.what());
      }
    }
  });
}

WorkerThread::~WorkerThread() {
  kill();
}

boost::asio::any_io_executor WorkerThread::executor() {
  return _impl->context.get_executor();
}

void WorkerThread::post(Task task) {
  if (_impl->killed) return;
  boost::asio::post(_impl->context, std::move(task));
}

void WorkerThread::kill() {
  if (_impl->killed.exchange(true)) return;
  _impl->guard.reset();
  _impl->context.stop();
  if (_impl->thread.joinable()) {
    if (_impl->thread.get_id() == std::this_thread::get_id()) {
      _impl->thread.detach();
    } else {
      _impl->thread.join();
    }
  }
}

bool WorkerThread::killed() const {
  return _impl->killed;
}

}  // namespace kestrow
