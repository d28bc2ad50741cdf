#include "core/runtime/core_loop.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <optional>

#include "core/runtime/core_loop_thread.h"
#include "core/runtime/logger.h"

namespace kestrow {

struct CoreLoop::Impl {
  boost::asio::io_context context{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  std::thread thread;
};

CoreLoop::CoreLoop() : _impl(std::make_unique<Impl>()) {}

CoreLoop::~CoreLoop() {
  stop();
}

void CoreLoop::start() {
  if (_impl->thread.joinable()) return;
  _impl->context.restart();
  _impl->guard.emplace(_impl->context.get_executor());
  detail::coreLoopStarted();
  _impl->thread = std::thread([this] {
    detail::markCoreLoopThread();
    for (;;) {
      try {
        _impl->context.run();
        return;
      } catch (const std::exception& e) {
        // A handler that lets an exception escape must not take the whole core down.
        Logger::named("CoreLoop").severe("Unhandled exception on the core loop", e.what());
      }
    }
  });
  _threadId = _impl->thread.get_id();
}

void CoreLoop::stop() {
  if (!_impl->thread.joinable()) return;
  _impl->guard.reset();
  _impl->context.stop();
  _impl->thread.join();
  _threadId = {};
  detail::coreLoopStopped();
}

bool CoreLoop::running() const {
  return _impl->thread.joinable();
}

boost::asio::io_context& CoreLoop::context() {
  return _impl->context;
}

void CoreLoop::post(Task task) {
  boost::asio::post(_impl->context, std::move(task));
}

Scheduler CoreLoop::scheduler() {
  return [this](std::chrono::milliseconds delay, Task task) {
    auto timer = std::make_shared<boost::asio::steady_timer>(_impl->context, delay);
    timer->async_wait([timer, task = std::move(task)](const boost::system::error_code& ec) {
      if (!ec) task();
    });
  };
}

Executor CoreLoop::executor() {
  return [this](Task task) { post(std::move(task)); };
}

}  // namespace kestrow
