#pragma once

// The one reader for JSON that comes from outside this process: peer requests and answers, multicast
// datagrams, the maker's files and services, and files on disk. nlohmann's own parser builds values
// of any depth (a later copy or dump then recurses that deep and overflows the stack) and its ordered
// objects look every new key up linearly, so a few megabytes of hostile text cost minutes or
// gigabytes. This reader stops at the limits below before it allocates past them and builds objects
// in linear time.
//
// The values it returns equal those of `Json::parse`, key order included. A key repeated within one
// object keeps its first position and takes its last value, as `Json::parse` does.

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/model/text_pieces.h"

namespace kestrow {

using Json = nlohmann::ordered_json;

struct JsonLimits {
  // Containers open at once. Copying, printing and comparing values recurse once per level.
  std::size_t maxDepth = 64;
  // Every value counts, containers included. An offer of 10,000 files holds about 120,000.
  std::size_t maxElements = 1'000'000;
  // Distinct keys of one object. An offer keeps all its files in one object.
  std::size_t maxObjectKeys = 50'000;
};

class JsonReadError : public std::runtime_error {
 public:
  enum class Reason { malformed, tooDeep, tooManyElements, tooManyKeys };

  JsonReadError(Reason reason, const std::string& message) : std::runtime_error(message), _reason(reason) {}
  Reason reason() const { return _reason; }

 private:
  Reason _reason;
};

// Hands the members of one object of the root over as they are read, instead of keeping them: a large
// map (the files of an offer) then never stands whole in memory. That object is left empty in the
// result; its members' values are complete and checked against the same limits, except that the
// stream itself bounds their number. A root that repeats the key begins the stream again. What
// `onMember` throws ends the reading.
struct JsonMemberStream {
  std::string rootKey;
  std::function<void()> onBegin;
  std::function<void(std::string&& key, Json&& value)> onMember;
};

// The value of `text`, which must be exactly one JSON value (surrounding blanks allowed). Throws
// JsonReadError when the text is not JSON or goes past a limit.
Json readBoundedJson(std::string_view text, const JsonLimits& limits = {},
                     const JsonMemberStream* stream = nullptr);

// The same for a text in pieces, each let go of once it is read.
Json readBoundedJson(TextPieces pieces, const JsonLimits& limits = {},
                     const JsonMemberStream* stream = nullptr);

// The same, or none instead of the error.
std::optional<Json> tryReadBoundedJson(std::string_view text, const JsonLimits& limits = {});

}  // namespace kestrow
