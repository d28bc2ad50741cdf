#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrow {

// A stream of bytes read in large pieces, such as the body of an upload.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Fills the buffer; fewer than `size` bytes only at the end (0 once the stream is done). Throws
  // when the stream breaks off or carries more than its reader accepts.
  virtual boost::asio::awaitable<std::size_t> read(char* data, std::size_t size) = 0;
  // The number of bytes the stream says it carries, when it says so; readers size their buffers by it.
  virtual std::optional<std::uint64_t> sizeHint() const { return std::nullopt; }
};

}  // namespace kestrow
