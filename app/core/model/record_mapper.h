#pragma once

// One generic mapping for every record: JSON (nlohmann::ordered_json), text form, hash.
//
//   struct Pet {
//     std::string name;
//     std::optional<std::int64_t> age;   // optional = may be none: written as null, read from absent/null
//     bool indoor = false;
//     DateTime born;
//     bool operator==(const Pet&) const = default;
//   };
//   KESTROW_RECORD(Pet, (name, age, indoor, born))   // at namespace scope; this order is the key order
//
//   Json j = toJson(pet);                 // {"name":..,"age":null,"indoor":..,"born":"...Z"}
//   Pet p = fromJson<Pet>(j);             // throws DecodeError: "Parameter name is missing."
//   std::string s = toString(pet);        // "Pet(name: Rex, age: null, indoor: false, born: ...)"
//   std::size_t h = hashOf(pet);
//
// Reading is lenient: unknown keys are ignored, text reads from any value, integers from numbers or
// numeric text (rounded, halves away from zero), booleans from non-zero numbers or the text "true",
// date-times from ISO text or from milliseconds, enumerations by name with their fall-back.
//
// Per-record differences go into a specialisation of RecordOptions (before first use):
//   template <> struct RecordOptions<Pet> : DefaultRecordOptions {
//     static constexpr bool omitNulls = true;                          // leave none fields out
//     static std::string_view key(std::string_view f) { return f == "born" ? "birth" : f; }
//     static bool hasDefault(std::string_view f) { return f == "indoor"; }  // absent keeps `= false`
//     static bool isSecret(std::string_view f) { return f == "name"; }      // text form prints ***
//     static constexpr bool hasHooks = true;                           // beforeDecode replaces the raw value
//     static void beforeDecode(std::string_view f, Json& raw) { ... }  // raw is null when absent
//   };
// Enumerations: KESTROW_ENUM(Colour, red, green) and, for a fall-back on unknown names,
// KESTROW_ENUM_FALLBACK(Colour, red). A type with a hand-written mapping specialises JsonCodec<T>
// with `static Json encode(const T&)` and `static T decode(const Json&)`. A hand-written text form is a
// non-template overload `std::string toString(const T&)` next to the type.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <boost/describe/enumerators.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <nlohmann/json.hpp>

#include "core/model/date_time.h"
#include "core/model/ordered_map.h"
#include "core/model/shared_bytes.h"
#include "core/model/sparse_optional.h"

namespace kestrow {

using Json = nlohmann::ordered_json;

#define KESTROW_RECORD(Type, Members)                            \
  BOOST_DESCRIBE_STRUCT(Type, (), Members)                       \
  inline constexpr std::string_view describedName(const Type*) { \
    return #Type;                                                \
  }

#define KESTROW_ENUM(Type, ...)                                  \
  BOOST_DESCRIBE_ENUM(Type, __VA_ARGS__)                         \
  inline constexpr std::string_view describedName(const Type*) { \
    return #Type;                                                \
  }

#define KESTROW_ENUM_FALLBACK(Type, value)   \
  inline constexpr Type enumFallback(Type) { \
    return Type::value;                      \
  }

// A record that could not be read. what() names the path of keys that failed, then the reason.
class DecodeError : public std::runtime_error {
 public:
  explicit DecodeError(const std::string& reason) : DecodeError(std::string(), reason) {}
  DecodeError(std::string path, std::string reason)
      : std::runtime_error(path.empty() ? reason : path + ": " + reason),
        _path(std::move(path)),
        _reason(std::move(reason)) {}

  const std::string& path() const { return _path; }
  const std::string& reason() const { return _reason; }
  DecodeError under(std::string_view key) const {
    return DecodeError(_path.empty() ? std::string(key) : std::string(key) + "." + _path, _reason);
  }

 private:
  std::string _path;
  std::string _reason;
};

struct DefaultRecordOptions {
  static constexpr bool omitNulls = false;
  static constexpr bool hasHooks = false;
  static std::string_view key(std::string_view field) { return field; }
  static bool hasDefault(std::string_view) { return false; }
  static bool isSecret(std::string_view) { return false; }
  static bool excludedFromEquality(std::string_view) { return false; }
  static void beforeDecode(std::string_view, Json&) {}
};

template <class T>
struct RecordOptions : DefaultRecordOptions {};

template <class T>
struct JsonCodec {};

// Lenient readers of single values; each throws DecodeError with the reason only.
std::string readText(const Json& value);
std::int64_t readInteger(const Json& value);
double readReal(const Json& value);
bool readBool(const Json& value);
DateTime readDateTime(const Json& value);
std::string missingParameter(std::string_view key);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<SparseOptional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class V>
struct IsTextMap<OrderedMap<V>> : std::true_type {};
template <class V, class C, class A>
struct IsTextMap<std::map<std::string, V, C, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
void insertInto(OrderedMap<T>& map, std::string key, T value) {
  map.insertOrAssign(key, std::move(value));
}
template <class T, class C, class A>
void insertInto(std::map<std::string, T, C, A>& map, std::string key, T value) {
  map.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace detail

template <class T>
concept DescribedRecord = boost::describe::has_describe_members<T>::value;
template <class T>
concept DescribedEnum = boost::describe::has_describe_enumerators<T>::value;
template <class T>
concept HasCustomCodec = requires(const T& v, const Json& j) {
  { JsonCodec<T>::encode(v) } -> std::same_as<Json>;
  { JsonCodec<T>::decode(j) } -> std::same_as<T>;
};
template <class E>
concept HasEnumFallback = requires(E e) {
  { enumFallback(e) } -> std::same_as<E>;
};

template <class T>
constexpr std::string_view typeName() {
  if constexpr (requires { describedName(static_cast<const T*>(nullptr)); }) {
    return describedName(static_cast<const T*>(nullptr));
  } else {
    return "value";
  }
}

// ---- enumerations ----

template <DescribedEnum E>
std::string_view enumName(E value) {
  std::string_view name = "unknown";
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
    if (D.value == value) name = D.name;
  });
  return name;
}

// The value named exactly `name`, case included.
template <DescribedEnum E>
std::optional<E> enumFromName(std::string_view name) {
  std::optional<E> found;
  boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
    if (!found && name == D.name) found = D.value;
  });
  return found;
}

// By name; an unknown name gives the enumeration's fall-back.
template <DescribedEnum E>
E enumFromNameOr(std::string_view name, E fallback) {
  return enumFromName<E>(name).value_or(fallback);
}

// ---- JSON ----

template <class T>
Json encodeValue(const T& value);
template <class T>
T decodeValue(const Json& json);

template <DescribedRecord T>
Json encodeRecord(const T& record) {
  using Options = RecordOptions<T>;
  Json json = Json::object();
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    const auto& field = record.*D.pointer;
    const std::string key(Options::key(D.name));
    if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(field)>>::value) {
      if (!field) {
        if (!Options::omitNulls) json[key] = nullptr;
        return;
      }
    }
    json[key] = encodeValue(field);
  });
  return json;
}

template <DescribedRecord T>
T decodeRecord(const Json& json) {
  using Options = RecordOptions<T>;
  if (!json.is_object()) throw DecodeError(fmt::format("{} must be a JSON object", typeName<T>()));
  T record{};
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    using Field = std::remove_cvref_t<decltype(record.*D.pointer)>;
    const std::string_view key = Options::key(D.name);
    const auto found = json.find(key);
    const Json* raw = found == json.end() ? nullptr : &*found;
    Json hooked;
    if constexpr (Options::hasHooks) {
      if (raw != nullptr) hooked = *raw;
      Options::beforeDecode(D.name, hooked);
      raw = &hooked;
    }
    if (raw == nullptr || raw->is_null()) {
      if constexpr (detail::IsOptional<Field>::value) {
        record.*D.pointer = std::nullopt;
      } else if (!Options::hasDefault(D.name)) {
        throw DecodeError(missingParameter(key));
      }
      return;
    }
    try {
      record.*D.pointer = decodeValue<Field>(*raw);
    } catch (const DecodeError& error) {
      throw error.under(key);
    }
  });
  return record;
}

template <class T>
Json encodeValue(const T& value) {
  if constexpr (HasCustomCodec<T>) {
    return JsonCodec<T>::encode(value);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return Json(value.toIso8601String());
  } else if constexpr (DescribedEnum<T>) {
    return Json(std::string(enumName(value)));
  } else if constexpr (detail::IsOptional<T>::value) {
    return value ? encodeValue(*value) : Json(nullptr);
  } else if constexpr (detail::IsVector<T>::value || detail::IsSet<T>::value) {
    Json array = Json::array();
    for (const auto& element : value) array.push_back(encodeValue(element));
    return array;
  } else if constexpr (detail::IsTextMap<T>::value) {
    Json object = Json::object();
    // Keys are unique already; appending skips the linear key search of ordered_json's operator[].
    auto& members =
        static_cast<typename Json::object_t::Container&>(object.template get_ref<Json::object_t&>());
    members.reserve(value.size());
    for (const auto& [key, element] : value) members.emplace_back(key, encodeValue(element));
    return object;
  } else if constexpr (DescribedRecord<T>) {
    return encodeRecord(value);
  } else {
    static_assert(sizeof(T) == 0, "this type has no JSON mapping");
  }
}

template <class T>
T decodeValue(const Json& json) {
  if constexpr (HasCustomCodec<T>) {
    return JsonCodec<T>::decode(json);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return readText(json);
  } else if constexpr (std::is_same_v<T, bool>) {
    return readBool(json);
  } else if constexpr (std::is_integral_v<T>) {
    const std::int64_t number = readInteger(json);
    if (!std::in_range<T>(number)) throw DecodeError(fmt::format("{} is out of range", number));
    return static_cast<T>(number);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(readReal(json));
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return readDateTime(json);
  } else if constexpr (DescribedEnum<T>) {
    const std::string name = readText(json);
    if (auto value = enumFromName<T>(name)) return *value;
    if constexpr (HasEnumFallback<T>) {
      return enumFallback(T{});
    } else {
      throw DecodeError(fmt::format("{} is not a value of {}", name, typeName<T>()));
    }
  } else if constexpr (detail::IsOptional<T>::value) {
    if (json.is_null()) return std::nullopt;
    return decodeValue<typename T::value_type>(json);
  } else if constexpr (detail::IsVector<T>::value || detail::IsSet<T>::value) {
    if (!json.is_array()) throw DecodeError("expected a JSON array");
    T result;
    std::size_t index = 0;
    for (const auto& element : json) {
      try {
        if constexpr (detail::IsVector<T>::value) {
          result.push_back(decodeValue<typename T::value_type>(element));
        } else {
          result.insert(decodeValue<typename T::value_type>(element));
        }
      } catch (const DecodeError& error) {
        throw error.under(std::to_string(index));
      }
      ++index;
    }
    return result;
  } else if constexpr (detail::IsTextMap<T>::value) {
    if (!json.is_object()) throw DecodeError("expected a JSON object");
    T result;
    for (const auto& [key, element] : json.items()) {
      try {
        detail::insertInto(result, key, decodeValue<typename T::mapped_type>(element));
      } catch (const DecodeError& error) {
        throw error.under(key);
      }
    }
    return result;
  } else if constexpr (DescribedRecord<T>) {
    return decodeRecord<T>(json);
  } else {
    static_assert(sizeof(T) == 0, "this type has no JSON mapping");
  }
}

template <class T>
Json toJson(const T& value) {
  return encodeValue(value);
}

// ---- JSON text, written straight ----

// Appends `text` as a JSON string, escaped as Json::dump() escapes it (UTF-8 kept as it is). Throws
// std::invalid_argument on text that is not valid UTF-8, which dump() refuses as well.
void appendJsonString(std::string& out, std::string_view text);

// The text of toJson(value).dump(), byte for byte, without building the JSON tree first: records,
// text, whole numbers, booleans, dates, enumerations and optionals are written straight, any other
// value (real numbers, lists, maps, values with a codec of their own) through its JSON tree. Stored
// lists encode every new entry with it.
template <class T>
void appendJsonText(std::string& out, const T& value) {
  if constexpr (HasCustomCodec<T>) {
    out += encodeValue(value).dump();
  } else if constexpr (std::is_same_v<T, std::string>) {
    appendJsonString(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    fmt::format_to(std::back_inserter(out), "{}", value);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    appendJsonString(out, value.toIso8601String());
  } else if constexpr (DescribedEnum<T>) {
    appendJsonString(out, enumName(value));
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value) {
      appendJsonText(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (DescribedRecord<T>) {
    using Options = RecordOptions<T>;
    out += '{';
    bool first = true;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
      const auto& field = value.*D.pointer;
      if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(field)>>::value) {
        if (!field && Options::omitNulls) return;
      }
      if (!first) out += ',';
      first = false;
      appendJsonString(out, Options::key(D.name));
      out += ':';
      appendJsonText(out, field);
    });
    out += '}';
  } else {
    out += encodeValue(value).dump();
  }
}

template <class T>
std::string toJsonText(const T& value) {
  std::string out;
  out.reserve(256);
  appendJsonText(out, value);
  return out;
}

// Throws DecodeError; nothing is partially built.
template <class T>
T fromJson(const Json& json) {
  return decodeValue<T>(json);
}

// ---- text form ----

template <class T>
void appendText(std::string& out, const T& value);

template <DescribedRecord T>
std::string toString(const T& record);

namespace detail {

template <class T>
void appendMasked(std::string& out, const T& value) {
  if constexpr (IsOptional<T>::value) {
    if (!value) {
      out += "null";
    } else {
      appendMasked(out, *value);
    }
  } else if constexpr (IsTextMap<T>::value) {
    out += '{';
    bool first = true;
    for (const auto& [key, element] : value) {
      if (!first) out += ", ";
      first = false;
      out += key;
      out += ": ***";
    }
    out += '}';
  } else {
    out += "***";
  }
}

}  // namespace detail

// The generic text form: "Type(field: value, ...)" in field order; none prints as null.
template <DescribedRecord T>
std::string toString(const T& record) {
  using Options = RecordOptions<T>;
  std::string out(typeName<T>());
  out += '(';
  bool first = true;
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    if (!first) out += ", ";
    first = false;
    out += D.name;
    out += ": ";
    if (Options::isSecret(D.name)) {
      detail::appendMasked(out, record.*D.pointer);
    } else {
      appendText(out, record.*D.pointer);
    }
  });
  out += ')';
  return out;
}

template <DescribedEnum E>
std::string toString(E value) {
  return fmt::format("{}.{}", typeName<E>(), enumName(value));
}

template <class T>
void appendText(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    out += value;
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    out += fmt::format("{}", value);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    out += value.toString();
  } else if constexpr (std::is_same_v<T, SharedBytes>) {
    // Contents never reach a log; the length is enough.
    out += std::to_string(value.size());
  } else if constexpr (DescribedEnum<T>) {
    out += toString(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value) {
      appendText(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (detail::IsSharedPtr<T>::value) {
    if (value) {
      out += fmt::format("Instance of '{}'", typeName<typename T::element_type>());
    } else {
      out += "null";
    }
  } else if constexpr (detail::IsTextMap<T>::value || detail::IsSet<T>::value || detail::IsVector<T>::value) {
    constexpr bool isMap = detail::IsTextMap<T>::value;
    out += detail::IsVector<T>::value ? '(' : '{';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ", ";
      first = false;
      if constexpr (isMap) {
        out += element.first;
        out += ": ";
        appendText(out, element.second);
      } else {
        appendText(out, element);
      }
    }
    out += detail::IsVector<T>::value ? ')' : '}';
  } else {
    // Records, with their own text form where they have one.
    out += toString(value);
  }
}

// ---- hash ----

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

template <class T>
std::size_t hashOf(const T& value);

template <DescribedRecord T>
std::size_t hashRecord(const T& record) {
  std::size_t seed = std::hash<std::string_view>()(typeName<T>());
  boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto D) {
    if (!RecordOptions<T>::excludedFromEquality(D.name)) seed = hashCombine(seed, hashOf(record.*D.pointer));
  });
  return seed;
}

// Consistent with ==: maps and sets hash independently of their order.
template <class T>
std::size_t hashOf(const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    return std::hash<T>()(value);
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return hashCombine(std::hash<std::int64_t>()(value.microsecondsSinceEpoch()), value.isUtc());
  } else if constexpr (std::is_same_v<T, SharedBytes>) {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
  } else if constexpr (detail::IsOptional<T>::value) {
    return value ? hashCombine(1, hashOf(*value)) : 0;
  } else if constexpr (detail::IsSharedPtr<T>::value) {
    return std::hash<const void*>()(value.get());
  } else if constexpr (detail::IsTextMap<T>::value) {
    std::size_t sum = value.size();
    for (const auto& [key, element] : value) sum += hashCombine(hashOf(key), hashOf(element));
    return sum;
  } else if constexpr (detail::IsSet<T>::value || detail::IsVector<T>::value) {
    std::size_t seed = value.size();
    for (const auto& element : value) seed = hashCombine(seed, hashOf(element));
    return seed;
  } else if constexpr (DescribedRecord<T>) {
    return hashRecord(value);
  } else {
    static_assert(sizeof(T) == 0, "this type has no hash");
  }
}

// Lets test frameworks and log lines print records and enumerations by their text form.
template <class T>
requires DescribedRecord<T> || DescribedEnum<T> std::ostream& operator<<(std::ostream& os, const T& value) {
  return os << toString(value);
}

}  // namespace kestrow
