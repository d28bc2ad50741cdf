#include "core/net/files/file_io_pool.h"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>
#include <stdexcept>

namespace asio = boost::asio;

namespace kestrow {

struct FileIoPool::Impl {
  explicit Impl(std::size_t threads) : pool(threads) {}
  asio::thread_pool pool;
};

// Touched on the starting loop only: the pool thread hands its outcome over by posting.
struct FileIoPool::Job::State {
  bool done = false;
  std::exception_ptr error;
  std::optional<asio::any_completion_handler<void(std::exception_ptr)>> waiter;

  void finish(std::exception_ptr outcome) {
    done = true;
    error = outcome;
    if (waiter) {
      auto handler = std::move(*waiter);
      waiter.reset();
      std::move(handler)(error);
    }
  }
};

namespace {

// Hands a job's outcome to its state on the starting loop. A loop that stops before this runs
// destroys it unrun: the waiting coroutine is let go then (its frame owns the job, and the job's
// state owns the coroutine's handler: kept, the two would keep each other forever).
struct ReportOutcome {
  std::shared_ptr<FileIoPool::Job::State> state;
  std::exception_ptr outcome;

  ReportOutcome(std::shared_ptr<FileIoPool::Job::State> s, std::exception_ptr o)
      : state(std::move(s)), outcome(std::move(o)) {}
  ReportOutcome(ReportOutcome&&) noexcept = default;
  ReportOutcome& operator=(ReportOutcome&&) = delete;
  ~ReportOutcome() {
    if (state) state->waiter.reset();
  }

  void operator()() {
    const auto reported = std::move(state);
    reported->finish(outcome);
  }
};

// Parks the awaiting coroutine in the job's state. A named type rather than a lambda: g++ 12
// mishandles lambdas created inside coroutines.
struct ParkWaiter {
  FileIoPool::Job::State* state;
  template <class Handler>
  void operator()(Handler handler) const {
    state->waiter.emplace(std::move(handler));
  }
};

}  // namespace

FileIoPool::FileIoPool(std::size_t threads) : _impl(std::make_unique<Impl>(threads == 0 ? 1 : threads)) {}

FileIoPool::~FileIoPool() {
  _impl->pool.join();
}

std::shared_ptr<FileIoPool::Job> FileIoPool::start(asio::any_io_executor resumeOn,
                                                   std::function<void()> work) {
  auto state = std::make_shared<Job::State>();
  asio::post(_impl->pool, [state, resumeOn, work = std::move(work)]() mutable {
    std::exception_ptr outcome;
    try {
      work();
    } catch (...) {
      outcome = std::current_exception();
    }
    work = nullptr;  // release what the work owned before reporting back
    asio::post(resumeOn, ReportOutcome(state, outcome));
  });
  return std::make_shared<Job>(state);
}

asio::awaitable<void> FileIoPool::run(const std::function<void()>& work) {
  // Kept apart from the co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto executor = co_await asio::this_coro::executor;
  auto job = start(executor, work);
  co_await job->wait();
}

FileIoPool::Job::~Job() = default;

bool FileIoPool::Job::done() const {
  return _state->done;
}

asio::awaitable<void> FileIoPool::Job::wait() {
  if (!_state->done) {
    if (_state->waiter) throw std::logic_error("FileIoPool::Job awaited twice at once");
    // An exception_ptr completion makes the awaiting coroutine rethrow it.
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
        ParkWaiter{_state.get()}, asio::use_awaitable);
    co_return;
  }
  if (_state->error) std::rethrow_exception(_state->error);
}

}  // namespace kestrow
