#pragma once

#include <sys/types.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstdint>
#include <functional>

namespace kestrow {

// Sends `size` bytes of the file `fd` through a connected plain socket by the kernel (`splice` through a
// pipe, or `sendfile` where no pipe can be made), with no copy through our memory. `offset` is where to start
// and is moved past what was sent; null uses and moves the file's own position. A wait for the socket that
// lasts `quietLimit` ends the sending with `timeout`; `onSent` hears every piece sent. A file that ends early
// fails with `eof`; the socket is left non-blocking.
boost::asio::awaitable<boost::system::error_code> sendFileOnSocket(
    boost::asio::ip::tcp::socket& socket, int fd, off_t* offset, std::uint64_t size,
    std::chrono::steady_clock::duration quietLimit, const std::function<void(std::uint64_t)>& onSent = {});

}  // namespace kestrow
