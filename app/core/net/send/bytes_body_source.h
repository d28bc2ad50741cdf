#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "core/model/shared_bytes.h"
#include "core/net/http/body_source.h"

namespace kestrow {

// An item that exists only in memory (a typed text, pasted image data), sent without a copy.
class BytesBodySource final : public BodySource {
 public:
  explicit BytesBodySource(SharedBytes bytes) : _bytes(std::move(bytes)) {}

  std::uint64_t size() const override { return _bytes.size(); }
  boost::asio::awaitable<std::size_t> read(char* data, std::size_t size) override {
    const std::size_t n = std::min(size, _bytes.size() - _offset);
    if (n > 0) std::memcpy(data, _bytes.data() + _offset, n);
    _offset += n;
    co_return n;
  }
  std::string describe() const override { return "<" + std::to_string(_bytes.size()) + " bytes>"; }

 private:
  SharedBytes _bytes;
  std::size_t _offset = 0;
};

}  // namespace kestrow
