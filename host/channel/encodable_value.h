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
  bool operator<(const EncodableValue& other) const { return compare(*this, other) < 0; }

  // The order of the variant (kind first, then value; lists, maps and bytes lexicographically), in one
  // walk: through the standard containers' own "<", every nested list or map would be compared twice
  // per level, which is exponential in the depth of a map key.
  static int compare(const EncodableValue& a, const EncodableValue& b) {
    if (a._value.index() != b._value.index()) return a._value.index() < b._value.index() ? -1 : 1;
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (a._value.index()) {
      case 1:
        return order(std::get<bool>(a._value), std::get<bool>(b._value));
      case 2:
        return order(std::get<std::int64_t>(a._value), std::get<std::int64_t>(b._value));
      case 3:
        return order(std::get<double>(a._value), std::get<double>(b._value));
      case 4:
        return order(std::get<std::string>(a._value), std::get<std::string>(b._value));
      case 5:
        return order(std::get<Bytes>(a._value), std::get<Bytes>(b._value));
      case 6: {
        const auto& x = std::get<EncodableList>(a._value);
        const auto& y = std::get<EncodableList>(b._value);
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
          if (const int c = compare(x[i], y[i]); c != 0) return c;
        }
        return order(x.size(), y.size());
      }
      case 7: {
        const auto& x = std::get<EncodableMap>(a._value);
        const auto& y = std::get<EncodableMap>(b._value);
        for (auto i = x.begin(), j = y.begin(); i != x.end() && j != y.end(); ++i, ++j) {
          if (const int c = compare(i->first, j->first); c != 0) return c;
          if (const int c = compare(i->second, j->second); c != 0) return c;
        }
        return order(x.size(), y.size());
      }
      default:
        return 0;
    }
  }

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
