#include "core/net/files/file_io_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

namespace kestrow {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// The program closes while a coroutine waits for a file job: the loop stops before the job's end is
// reported. Destroying the loop lets the coroutine go with everything it holds (the coroutine owns
// the job and the job held the coroutine: the two were never freed).
TEST(FileIoPoolTest, a_coroutine_waiting_for_a_job_is_let_go_when_its_loop_stops_first) {
  auto held = std::make_shared<int>(7);
  const std::weak_ptr<int> watch = held;
  std::atomic<bool> started = false, release = false;
  {
    asio::io_context io;
    {
      FileIoPool pool(1);
      asio::co_spawn(
          io,
          [&pool, &started, &release, held = std::move(held)]() -> asio::awaitable<void> {
            auto job = pool.start(co_await asio::this_coro::executor, [&started, &release] {
              started = true;
              while (!release) std::this_thread::sleep_for(1ms);
            });
            auto wait = job->wait();
            co_await std::move(wait);
          },
          asio::detached);
      io.poll();
      for (int i = 0; i < 5000 && !started; ++i) std::this_thread::sleep_for(1ms);
      ASSERT_TRUE(started);
      release = true;
    }  // the pool's thread has ended: the job's end waits in the loop, which never runs again
    EXPECT_FALSE(watch.expired()) << "the coroutine is still waiting";
  }
  EXPECT_TRUE(watch.expired()) << "the loop is gone, and the coroutine with it";
}

}  // namespace
}  // namespace kestrow
