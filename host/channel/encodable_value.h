#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace kestrow::channel {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using Bytes = std::vector<std::uint8_t>;

// A value that crosses a method channel: null, bool, integer, double, string, bytes, list or map.
// Values are always copied across; nothing is shared between the two sides.
class EncodableValue {
 public:
  using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, EncodableList,
                               EncodableMap>;

  EncodableValue() = default;
  EncodableValue(std::nullptr_t) {}
  EncodableValue(bool v) : _value(v) {}
  EncodableValue(int v) : _value(static_cast<std::int64_t>(v)) {}
  EncodableValue(std::int64_t v) : _value(v) {}
  EncodableValue(double v) : _value(v) {}
  EncodableValue(const char* v) : _value(std::string(v)) {}
  EncodableValue(std::string v) : _value(std::move(v)) {}
  EncodableValue(Bytes v) : _value(std::move(v)) {}
  EncodableValue(EncodableList v) : _value(std::move(v)) {}
  EncodableValue(EncodableMap v) : _value(std::move(v)) {}

  const Variant& variant() const { return _value; }
  bool isNull() const { return std::holds_alternative<std::monostate>(_value); }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(_value);
  }
  template <class T>
  const T& as() const {
    return std::get<T>(_value);
  }

  bool operator==(const EncodableValue& other) const { return _value == other._value; }
  bool operator<(const EncodableValue& other) const { return _value < other._value; }

 private:
  Variant _value;
};

// The standard message codec of our channels: a compact tagged binary form. Decoding never trusts
// its input: truncated or malformed bytes raise CodecError, never read out of bounds.
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Bytes encodeValue(const EncodableValue& value);
EncodableValue decodeValue(const Bytes& bytes);

}  // namespace kestrow::channel
