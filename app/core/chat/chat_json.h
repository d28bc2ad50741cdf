#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/record_mapper.h"

namespace kestrow::chatJson {

// Strict readers of the chat records: the key must be there with exactly this JSON type (a stored
// chat or a peer's text is never guessed at). Each throws DecodeError naming the key.
std::string text(const Json& json, const char* key);
// The same without a copy; valid as long as `json`.
std::string_view textView(const Json& json, const char* key);
std::int64_t integer(const Json& json, const char* key);
// Present and null, or missing, gives none.
std::optional<std::string> optionalText(const Json& json, const char* key);

}  // namespace kestrow::chatJson
