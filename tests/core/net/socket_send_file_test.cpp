#include "core/net/http/socket_send_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "support/temp_dir.h"

namespace kestrow {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A file sent to a connection that can no longer carry it (the peer gone, or the server's own side shut,
// as a cut download is) fails with the socket's error; the process is not killed by a broken pipe.
TEST(SocketSendFile, a_connection_that_can_no_longer_send_fails_the_sending_and_the_process_lives_on) {
  testing::TempDir dir{"kestrow-send-file"};
  const auto path = dir.path() / "large.bin";
  testing::writeFile(path, "");
  std::filesystem::resize_file(path, 64 << 20);  // sparse: nothing is written
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  for (const bool peerGone : {false, true}) {
    SCOPED_TRACE(peerGone ? "the peer reset the connection" : "our side was shut for sending");
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    tcp::socket server = acceptor.accept();
    if (peerGone) {
      client.set_option(asio::socket_base::linger(true, 0));
      client.close();
      std::this_thread::sleep_for(50ms);
    } else {
      server.shutdown(tcp::socket::shutdown_send);
    }
    std::optional<boost::system::error_code> result;
    off_t offset = 0;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          result = co_await sendFileOnSocket(server, fd, &offset, 64 << 20, 5s);
        },
        asio::detached);
    io.run_for(10s);
    ASSERT_TRUE(result.has_value()) << "the sending never ended";
    EXPECT_TRUE(*result == asio::error::broken_pipe || *result == asio::error::connection_reset)
        << result->message();
  }
  ::close(fd);
}

}  // namespace
}  // namespace kestrow
