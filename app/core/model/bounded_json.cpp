#include "core/model/bounded_json.h"

#include <deque>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace kestrow {
namespace {

using Member = std::pair<std::string, Json>;
using Members = std::vector<Member>;

// Below this many keys a linear look-up is cheaper than keeping a hash index.
constexpr std::size_t linearKeyLookUp = 16;

// Finds keys by their position in the object's members, so that no key is stored twice.
struct KeyAtHash {
  const Members* members;
  std::size_t operator()(std::size_t index) const {
    return std::hash<std::string_view>()((*members)[index].first);
  }
};
struct KeyAtEqual {
  const Members* members;
  bool operator()(std::size_t a, std::size_t b) const { return (*members)[a].first == (*members)[b].first; }
};
using KeyIndex = std::unordered_set<std::size_t, KeyAtHash, KeyAtEqual>;

// One open container. Members of an object are collected with plain (non-const) keys: the ordered
// object's own vector holds `pair<const string, Json>`, which a growing vector copies instead of
// moving, and that copy recursed into every member.
struct Frame {
  explicit Frame(bool object) : isObject(object) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  bool isObject;
  // Members go to the stream instead of into the value.
  bool streamed = false;
  std::vector<Json> elements;
  Members members;
  std::string key;
  std::optional<KeyIndex> index;
};

class BoundedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit BoundedBuilder(const JsonLimits& limits, const JsonMemberStream* stream = nullptr)
      : _limits(limits), _stream(stream) {}

  bool null() { return value(Json(nullptr)); }
  bool boolean(bool v) { return value(Json(v)); }
  bool number_integer(number_integer_t v) { return value(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return value(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return value(Json(v)); }
  bool string(string_t& v) { return value(Json(std::move(v))); }
  bool binary(binary_t&) { return fail(JsonReadError::Reason::malformed, "binary values are not JSON"); }

  bool start_object(std::size_t) { return open(true); }
  bool start_array(std::size_t) { return open(false); }

  bool key(string_t& name) {
    Frame& frame = _frames.back();
    if (!frame.streamed && frame.members.size() >= _limits.maxObjectKeys && !holds(frame, name)) {
      return fail(JsonReadError::Reason::tooManyKeys,
                  fmt::format("an object holds more than {} keys", _limits.maxObjectKeys));
    }
    frame.key = std::move(name);
    return true;
  }

  bool end_object() {
    Members members = std::move(_frames.back().members);
    _frames.pop_back();
    Json object(Json::value_t::object);
    auto& container = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    // Sized once, so the vector never grows and never copies a member.
    container.reserve(members.size());
    for (auto& [name, member] : members) container.emplace_back(std::move(name), std::move(member));
    return put(std::move(object));
  }

  bool end_array() {
    Json array(Json::value_t::array);
    array.get_ref<Json::array_t&>() = std::move(_frames.back().elements);
    _frames.pop_back();
    return put(std::move(array));
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    return fail(JsonReadError::Reason::malformed, error.what());
  }

  Json& result() { return _root; }
  const std::optional<JsonReadError>& error() const { return _error; }

 private:
  bool count() {
    if (++_elements <= _limits.maxElements) return true;
    return fail(JsonReadError::Reason::tooManyElements,
                fmt::format("more than {} values", _limits.maxElements));
  }

  bool open(bool object) {
    if (!count()) return false;
    if (_frames.size() >= _limits.maxDepth) {
      return fail(JsonReadError::Reason::tooDeep,
                  fmt::format("containers nested more than {} deep", _limits.maxDepth));
    }
    const bool streamed = object && _stream && _frames.size() == 1 && _frames.front().isObject &&
                          _frames.front().key == _stream->rootKey;
    _frames.emplace_back(object);
    if (streamed) {
      _frames.back().streamed = true;
      if (_stream->onBegin) _stream->onBegin();
    }
    return true;
  }

  bool value(Json&& v) { return count() && put(std::move(v)); }

  // Adds a finished value to the open container, or makes it the result.
  bool put(Json&& v) {
    if (_frames.empty()) {
      _root = std::move(v);
      return true;
    }
    Frame& frame = _frames.back();
    if (!frame.isObject) {
      frame.elements.push_back(std::move(v));
      return true;
    }
    if (frame.streamed) {
      _stream->onMember(std::move(frame.key), std::move(v));
      return true;
    }
    Members& members = frame.members;
    members.emplace_back(std::move(frame.key), std::move(v));
    const std::size_t added = members.size() - 1;
    if (auto earlier = find(frame, added)) {
      // A repeated key keeps its first position and takes the last value.
      members[*earlier].second = std::move(members.back().second);
      members.pop_back();
      return true;
    }
    if (frame.index) {
      frame.index->insert(added);
    } else if (members.size() > linearKeyLookUp) {
      frame.index.emplace(members.size() * 2, KeyAtHash{&members}, KeyAtEqual{&members});
      for (std::size_t i = 0; i < members.size(); ++i) frame.index->insert(i);
    }
    return true;
  }

  // The position of an earlier member with the key of member `added`.
  static std::optional<std::size_t> find(const Frame& frame, std::size_t added) {
    if (frame.index) {
      const auto it = frame.index->find(added);
      if (it != frame.index->end()) return *it;
      return std::nullopt;
    }
    for (std::size_t i = 0; i < added; ++i) {
      if (frame.members[i].first == frame.members[added].first) return i;
    }
    return std::nullopt;
  }

  // Whether the open object already has `name` (only asked once it is full).
  static bool holds(Frame& frame, const std::string& name) {
    frame.members.emplace_back(name, Json());
    const bool found = find(frame, frame.members.size() - 1).has_value();
    frame.members.pop_back();
    return found;
  }

  bool fail(JsonReadError::Reason reason, const std::string& message) {
    if (!_error) _error.emplace(reason, message);
    return false;
  }

  const JsonLimits& _limits;
  const JsonMemberStream* _stream;
  // A deque keeps each frame in place, so the key index may point at its frame's members.
  std::deque<Frame> _frames;
  std::size_t _elements = 0;
  Json _root;
  std::optional<JsonReadError> _error;
};

}  // namespace

namespace {

template <class Iterator>
Json readWith(Iterator first, Iterator last, const JsonLimits& limits, const JsonMemberStream* stream) {
  BoundedBuilder builder(limits, stream);
  const bool parsed = Json::sax_parse(std::move(first), std::move(last), &builder);
  if (!parsed) {
    if (builder.error()) throw *builder.error();
    throw JsonReadError(JsonReadError::Reason::malformed, "the text is not JSON");
  }
  return std::move(builder.result());
}

}  // namespace

Json readBoundedJson(std::string_view text, const JsonLimits& limits, const JsonMemberStream* stream) {
  const char* begin = text.data();
  return readWith(begin, begin + text.size(), limits, stream);
}

Json readBoundedJson(TextPieces pieces, const JsonLimits& limits, const JsonMemberStream* stream) {
  return readWith(ConsumingTextIterator(pieces), ConsumingTextIterator(), limits, stream);
}

std::optional<Json> tryReadBoundedJson(std::string_view text, const JsonLimits& limits) {
  try {
    return readBoundedJson(text, limits);
  } catch (const JsonReadError&) {
    return std::nullopt;
  }
}

}  // namespace kestrow
