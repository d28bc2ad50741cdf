#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/net/files/byte_stream.h"
#include "core/runtime/core_loop.h"
#include "support/run_on.h"
#include "support/temp_dir.h"

namespace kestrow::receivetest {

namespace fs = std::filesystem;

using testing::readFile;
using testing::runOn;
using testing::TempDir;
using testing::writeFile;

// Every regular file and link below `root`, relative to it, sorted.
inline std::set<std::string> listTree(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() || entry.is_symlink()) out.insert(fs::relative(entry.path(), root).string());
  }
  return out;
}

// A deterministic pattern of bytes: byte i is a function of i.
inline char patternByte(std::uint64_t i) {
  return static_cast<char>((i * 131 + (i >> 12)) & 0xFF);
}
inline std::string pattern(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = patternByte(i);
  return out;
}

// A stream of `total` pattern bytes, handed out in pieces; it breaks off after `failAfter` bytes when
// set, and calls `onRead` before each piece.
class PatternStream : public ByteStream {
 public:
  explicit PatternStream(std::uint64_t total, std::optional<std::uint64_t> failAfter = std::nullopt)
      : _total(total), _failAfter(failAfter) {}
  std::function<void()> onRead;

  boost::asio::awaitable<std::size_t> read(char* data, std::size_t size) override {
    if (onRead) onRead();
    // Breaks off inside the piece that would cross `failAfter`, as a dropped connection does.
    if (_failAfter && _offset + size > *_failAfter) throw std::runtime_error("connection lost");
    std::uint64_t end = std::min<std::uint64_t>(_total, _offset + size);
    const auto n = static_cast<std::size_t>(end - _offset);
    for (std::size_t i = 0; i < n; ++i) data[i] = patternByte(_offset + i);
    _offset = end;
    co_return n;
  }

 private:
  std::uint64_t _total;
  std::optional<std::uint64_t> _failAfter;
  std::uint64_t _offset = 0;
};

}  // namespace kestrow::receivetest
