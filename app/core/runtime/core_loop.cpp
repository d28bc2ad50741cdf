#include "core/runtime/core_loop.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <optional>

#include "core/runtime/core_loop_thread.h"
#include "core/runtime/logger.h"

namespace kestrow {

struct CoreLoop::Impl {
  boost::asio::io_context context{1};
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  std::thread thread;
};

namespace {

// Runs the handlers until the context stops. Once the ready handlers have run, the loop keeps looking
// for new events for up to `lookOut` before it sleeps, as long as the last event came within that
// time of the work before it: in a session of many small files each request follows the answer to
// the one before within a fraction of a millisecond, and waking a sleeping thread for it (a scheduler
// round trip, and on a virtual machine an exit to the host) cost as much as the request's own work.
// After a longer gap (an idle app, a slow peer, a timer) the loop sleeps at once, so idle costs
// nothing.
void runPolling(boost::asio::io_context& context, std::chrono::microseconds lookOut) {
  using Clock = std::chrono::steady_clock;
  auto window = Clock::duration::zero();
  auto lastWork = Clock::now();
  while (!context.stopped()) {
    if (context.poll() > 0) {
      lastWork = Clock::now();
      continue;
    }
    if (window > Clock::duration::zero() && Clock::now() - lastWork < window) continue;
    // The gap counts from the end of the last work, the look-out included: a look-out that ran out
    // before the event came was wasted, however short the sleep after it.
    const auto idleFrom = lastWork;
    if (context.run_one() == 0) return;
    lastWork = Clock::now();
    window = lastWork - idleFrom < lookOut ? Clock::duration(lookOut) : Clock::duration::zero();
  }
}

}  // namespace

CoreLoop::CoreLoop(std::chrono::microseconds lookOut) : _impl(std::make_unique<Impl>()), _lookOut(lookOut) {}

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
        runPolling(_impl->context, _lookOut);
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
