/*
 * Test helpers that run a shell command for its output and exit status, and that trade raw bytes
 * with a loopback server, keeping whatever arrives before it closes or time runs out.
 */
#include "test_support.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

namespace kestrow::testing {

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  // If the pipe cannot be opened, the result keeps exitCode -1 and empty output.
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  // A command ended by a signal also reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string rawExchange(int port, const std::string& request, std::chrono::milliseconds timeout) {
  namespace asio = boost::asio;
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
  asio::write(socket, asio::buffer(request));
  std::string response;
  std::array<char, 4096> buffer;
  // Each completed read re-arms another until an error or end of stream; run_for caps the whole
  // exchange, so a slow server yields a partial response.
  std::function<void()> readMore = [&] {
    socket.async_read_some(asio::buffer(buffer), [&](boost::system::error_code ec, std::size_t n) {
      response.append(buffer.data(), n);
      if (!ec) readMore();
    });
  };
  readMore();
  context.run_for(timeout);
  return response;
}

}  // namespace kestrow::testing
