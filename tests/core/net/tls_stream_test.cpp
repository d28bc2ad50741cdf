#include "core/net/http/tls_stream.h"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <vector>

#include "core/net/http/tls_util.h"
#include "support/test_identity.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
constexpr auto asTuple = asio::as_tuple(asio::use_awaitable);

std::vector<char> pattern(std::size_t size, unsigned seed) {
  std::vector<char> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + seed) >> 3);
  return out;
}

// Two TLS ends of one loopback connection, run on one io_context in the test's thread.
class TlsStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    tcp::socket server = acceptor.accept();
    serverSide.emplace(std::move(server), *serverContext);
    clientSide.emplace(std::move(client), *clientContext);
  }

  void handshakeBoth() {
    boost::system::error_code serverError = asio::error::would_block, clientError = asio::error::would_block;
    spawn([&]() -> asio::awaitable<void> {
      std::tie(serverError) = co_await serverSide->async_handshake(asio::ssl::stream_base::server, asTuple);
    });
    spawn([&]() -> asio::awaitable<void> {
      std::tie(clientError) = co_await clientSide->async_handshake(asio::ssl::stream_base::client, asTuple);
    });
    io.run();
    io.restart();
    ASSERT_FALSE(serverError) << serverError.message();
    ASSERT_FALSE(clientError) << clientError.message();
  }

  // The lambda holds the coroutine's captures: it lives until the coroutine ends.
  template <class F>
  void spawn(F f) {
    auto body = std::make_shared<F>(std::move(f));
    asio::co_spawn(io, (*body)(), [body](std::exception_ptr e) {
      if (e) std::rethrow_exception(e);
    });
  }

  asio::io_context io;
  std::shared_ptr<asio::ssl::context> serverContext =
      makeServerTlsContext(testing::sharedIdentity().credentials);
  std::shared_ptr<asio::ssl::context> clientContext = makeClientTlsContext(nullptr);
  std::optional<TlsStream> serverSide, clientSide;
};

// Large writes meet reads of other sizes in both directions; a peer that then drops the connection
// without closing the session reads as cut short, not as a clean end.
TEST_F(TlsStreamTest, bytes_cross_intact_both_ways_and_a_dropped_peer_reads_as_truncated) {
  handshakeBoth();
  const auto up = pattern(9 << 20, 1), down = pattern(3 << 20, 2);
  std::vector<char> gotUp(up.size()), gotDown(down.size());
  boost::system::error_code afterDrop;
  spawn([&]() -> asio::awaitable<void> {
    co_await asio::async_write(*clientSide, asio::buffer(up), asio::use_awaitable);
    co_await asio::async_read(*clientSide, asio::buffer(gotDown), asio::use_awaitable);
    clientSide->socket().close();
  });
  spawn([&]() -> asio::awaitable<void> {
    // Reads of an odd size: records are split across reads and several records fill one.
    std::size_t got = 0;
    while (got < gotUp.size()) {
      const auto want = std::min<std::size_t>(gotUp.size() - got, 100'003);
      got +=
          co_await serverSide->async_read_some(asio::buffer(gotUp.data() + got, want), asio::use_awaitable);
    }
    co_await asio::async_write(*serverSide, asio::buffer(down), asio::use_awaitable);
    char more[64];
    std::tie(afterDrop, std::ignore) = co_await serverSide->async_read_some(asio::buffer(more), asTuple);
  });
  io.run();
  EXPECT_TRUE(gotUp == up);
  EXPECT_TRUE(gotDown == down);
  EXPECT_EQ(afterDrop, asio::ssl::error::stream_truncated) << afterDrop.message();
}

// The deadline bounds waits for the peer: a handshake with a peer that says nothing fails at it, a
// deadline moved later is kept (the earlier one must not cut the wait), and a wait still pending
// at the later one fails with a time-out.
TEST_F(TlsStreamTest, waits_end_at_the_deadline_in_force) {
  boost::system::error_code silentHandshake;
  auto took = SteadyClock::duration{};
  spawn([&]() -> asio::awaitable<void> {
    const auto started = SteadyClock::now();
    serverSide->expires_after(200ms);
    std::tie(silentHandshake) = co_await serverSide->async_handshake(asio::ssl::stream_base::server, asTuple);
    took = SteadyClock::now() - started;
  });
  io.run();
  io.restart();
  EXPECT_EQ(silentHandshake, boost::beast::error::timeout) << silentHandshake.message();
  EXPECT_GE(took, 200ms);
  EXPECT_LT(took, 3s);

  SetUp();  // a fresh connection
  handshakeBoth();
  boost::system::error_code lateData, nothing;
  std::size_t lateBytes = 0;
  spawn([&]() -> asio::awaitable<void> {
    serverSide->expires_after(100ms);
    serverSide->expires_after(700ms);
    char buffer[16];
    std::tie(lateData, lateBytes) = co_await serverSide->async_read_some(asio::buffer(buffer), asTuple);
    const auto started = SteadyClock::now();
    serverSide->expires_after(150ms);
    std::tie(nothing, std::ignore) = co_await serverSide->async_read_some(asio::buffer(buffer), asTuple);
    took = SteadyClock::now() - started;
  });
  spawn([&]() -> asio::awaitable<void> {
    asio::steady_timer pause(io, 350ms);
    co_await pause.async_wait(asio::use_awaitable);
    const std::string late = "late";
    co_await asio::async_write(*clientSide, asio::buffer(late), asio::use_awaitable);
  });
  io.run();
  EXPECT_FALSE(lateData) << lateData.message();
  EXPECT_EQ(lateBytes, 4u);
  EXPECT_EQ(nothing, boost::beast::error::timeout) << nothing.message();
  EXPECT_GE(took, 150ms);
  EXPECT_LT(took, 3s);
}

}  // namespace
}  // namespace kestrow
