/*
 * Encodes an EncodableValue into a compact tagged byte form and decodes it back. Each value starts
 * with one tag byte. Integers and doubles follow as eight raw bytes in the host's byte order.
 * Strings and bytes follow as a variable-length size and their contents. Lists follow as a size
 * and their items, and maps as a size and alternating keys and values. Encoding recurses through
 * write; decoding runs a Reader cursor that checks every length against the bytes left and refuses
 * nesting beyond kMaxDepth, and decodeValue then requires the whole input to be used.
 */
#include "channel/encodable_value.h"

#include <cstring>
#include <stdexcept>

namespace kestrow::channel {
namespace {

// The tag values are the wire format: reordering or inserting entries changes what every encoded
// message means.
enum Tag : std::uint8_t { kNull = 0, kTrue, kFalse, kInt, kDouble, kString, kBytes, kList, kMap };

// Nesting deeper than this is refused so that hostile input cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Example: 300 is written as 0xAC 0x02, the low seven bits 44 with the continuation bit and then
// 2; zero still takes the single byte 0x00 because the loop runs at least once.
void putSize(Bytes& out, std::uint64_t size) {
  // Variable-length size: 7 bits a byte, high bit set while more follow.
  do {
    std::uint8_t byte = size & 0x7f;
    size >>= 7;
    if (size) byte |= 0x80;
    out.push_back(byte);
  } while (size);
}

template <class T>
void putRaw(Bytes& out, T v) {
  // Copying through a byte buffer sends the value's bytes out in the host's native order and
  // layout.
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

void write(Bytes& out, const EncodableValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.push_back(kNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          out.push_back(v ? kTrue : kFalse);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out.push_back(kInt);
          putRaw(out, v);
        } else if constexpr (std::is_same_v<T, double>) {
          out.push_back(kDouble);
          putRaw(out, v);
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
          // Strings and bytes share one layout; only the tag tells the decoder which type to
          // build.
          out.push_back(std::is_same_v<T, std::string> ? kString : kBytes);
          putSize(out, v.size());
          out.insert(out.end(), v.begin(), v.end());
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out.push_back(kList);
          putSize(out, v.size());
          for (const auto& item : v) write(out, item);
        } else {
          out.push_back(kMap);
          putSize(out, v.size());
          // Entries go out in the map's key order, each key directly followed by its value.
          for (const auto& [k, item] : v) {
            write(out, k);
            write(out, item);
          }
        }
      },
      value.variant());
}

class Reader {
 public:
  explicit Reader(const Bytes& bytes) : _bytes(bytes) {}

  EncodableValue read(int depth) {
    // The top value is read at depth 0 and each list item, map key and map value one deeper, so a
    // value at depth 65 is refused.
    if (depth > kMaxDepth) throw CodecError("Value nested too deeply");
    switch (byte()) {
      case kNull:
        return EncodableValue();
      case kTrue:
        return EncodableValue(true);
      case kFalse:
        return EncodableValue(false);
      case kInt:
        return EncodableValue(raw<std::int64_t>());
      case kDouble:
        return EncodableValue(raw<double>());
      case kString: {
        auto n = size();
        auto start = take(n);
        return EncodableValue(std::string(reinterpret_cast<const char*>(start), n));
      }
      case kBytes: {
        auto n = size();
        auto start = take(n);
        return EncodableValue(Bytes(start, start + n));
      }
      case kList: {
        auto n = size();
        EncodableList list;
        for (std::uint64_t i = 0; i < n; ++i) list.push_back(read(depth + 1));
        return EncodableValue(std::move(list));
      }
      case kMap: {
        auto n = size();
        EncodableMap map;
        for (std::uint64_t i = 0; i < n; ++i) {
          // The key is read in its own statement so its bytes are consumed before the value's; as
          // two arguments of one call their order would be unspecified. A repeated key keeps the
          // last value read.
          auto key = read(depth + 1);
          map.insert_or_assign(std::move(key), read(depth + 1));
        }
        return EncodableValue(std::move(map));
      }
      default:
        throw CodecError("Unknown value type");
    }
  }

  bool atEnd() const { return _pos == _bytes.size(); }

 private:
  // Goes through take(1), so an exhausted input throws instead of reading past the end.
  std::uint8_t byte() { return *take(1); }

  const std::uint8_t* take(std::uint64_t n) {
    // Compares n with the bytes left instead of computing _pos + n, which a huge n could overflow.
    if (n > _bytes.size() - _pos) throw CodecError("Message truncated");
    auto p = _bytes.data() + _pos;
    _pos += n;
    return p;
  }

  std::uint64_t size() {
    std::uint64_t value = 0;
    // At most ten bytes are read, for shifts 0 to 63; a tenth byte that still has its high bit set
    // makes the size malformed.
    for (int shift = 0; shift < 64; shift += 7) {
      auto b = byte();
      value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        // Every element takes at least one byte, so a count beyond what is left is malformed.
        if (value > _bytes.size() - _pos) throw CodecError("Message truncated");
        return value;
      }
    }
    throw CodecError("Malformed size");
  }

  template <class T>
  T raw() {
    T v;
    std::memcpy(&v, take(sizeof(T)), sizeof(T));
    return v;
  }

  const Bytes& _bytes;
  std::size_t _pos = 0;
};

}  // namespace

Bytes encodeValue(const EncodableValue& value) {
  Bytes out;
  write(out, value);
  return out;
}

EncodableValue decodeValue(const Bytes& bytes) {
  Reader reader(bytes);
  auto value = reader.read(0);
  // A value followed by more bytes is an error, so two concatenated values never decode as just
  // the first.
  if (!reader.atEnd()) throw CodecError("Trailing bytes after value");
  return value;
}

}  // namespace kestrow::channel
