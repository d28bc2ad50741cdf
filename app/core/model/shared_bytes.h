#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kestrow {

// Immutable bytes held in memory (thumbnails, typed texts, pasted images). State records are copied
// on every change, so the contents are shared rather than copied; equality compares the contents.
class SharedBytes {
 public:
  SharedBytes() : _data(std::make_shared<const std::vector<std::uint8_t>>()) {}
  explicit SharedBytes(std::vector<std::uint8_t> bytes)
      : _data(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  // Contents someone holds already (found again through watch()); null counts as none.
  explicit SharedBytes(std::shared_ptr<const std::vector<std::uint8_t>> data)
      : _data(data ? std::move(data) : std::make_shared<const std::vector<std::uint8_t>>()) {}
  static SharedBytes fromText(std::string_view text) {
    return SharedBytes(std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  std::size_t size() const { return _data->size(); }
  bool empty() const { return _data->empty(); }
  const std::uint8_t* data() const { return _data->data(); }
  std::span<const std::uint8_t> span() const { return *_data; }
  const std::vector<std::uint8_t>& vector() const { return *_data; }
  // The contents for a holder that must not keep them alive (a view's index of pictures in memory).
  std::weak_ptr<const std::vector<std::uint8_t>> watch() const { return _data; }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return a._data == b._data || *a._data == *b._data;
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> _data;
};

}  // namespace kestrow
