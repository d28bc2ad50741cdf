/*
 * Strict readers for the chat records: each looks the key up through `member`, which throws
 * DecodeError when the key is missing, then checks the JSON type before handing back the value.
 */
#include "core/chat/chat_json.h"

namespace kestrow::chatJson {
namespace {

const Json& member(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end()) throw DecodeError(key, "is missing");
  return *it;
}

}  // namespace

std::string text(const Json& json, const char* key) {
  return std::string(textView(json, key));
}

std::string_view textView(const Json& json, const char* key) {
  const Json& value = member(json, key);
  if (!value.is_string()) throw DecodeError(key, "must be a text");
  return value.get_ref<const std::string&>();
}

std::int64_t integer(const Json& json, const char* key) {
  const Json& value = member(json, key);
  if (!value.is_number_integer()) throw DecodeError(key, "must be an integer");
  // An unsigned value above INT64_MAX would not fit get<std::int64_t>, so it is refused: 2^63
  // throws here, while 2^63 - 1 passes.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) {
    throw DecodeError(key, "is out of range");
  }
  return value.get<std::int64_t>();
}

std::optional<std::string> optionalText(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw DecodeError(key, "must be a text or null");
  return it->get<std::string>();
}

}  // namespace kestrow::chatJson
