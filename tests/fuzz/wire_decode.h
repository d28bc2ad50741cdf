#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/model/bounded_json.h"
#include "core/model/record_mapper.h"
#include "core/util/utf8.h"
#include "fuzz_check.h"

namespace kestrow::fuzz {

// A peer's body read the way the server routes and the sending side read it: the bounded reader, an
// object required, mapped onto the record. Any failure means "malformed", nothing more.
template <class T>
std::optional<T> decodeWire(const std::string& text) {
  try {
    const Json body = readBoundedJson(text);
    if (!body.is_object()) return std::nullopt;
    return fromJson<T>(body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// What a decoded record promises: written back out it is valid UTF-8 JSON that reads as the same
// record, and writing that again gives the same text. Compared as text because a date-time read from
// milliseconds is local and comes back as UTC, the same instant.
template <class T>
void checkRecordRoundTrip(const T& record) {
  const std::string first = toJson(record).dump();
  FUZZ_CHECK(isValidUtf8(first));
  const std::optional<T> again = decodeWire<T>(first);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(toJson(*again).dump() == first);
  FUZZ_CHECK(decodeWire<T>(first) == again);
  // The text form and the hash go to logs and sets; they must take whatever was decoded.
  if constexpr (DescribedRecord<T>) (void)toString(record);
  FUZZ_CHECK(hashOf(*again) == hashOf(*decodeWire<T>(first)));
}

}  // namespace kestrow::fuzz
