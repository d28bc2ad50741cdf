// Date-times from peers: ISO-8601 text or milliseconds, in file metadata and records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/date_time.h"
#include "core/model/record_mapper.h"
#include "fuzz_check.h"

using namespace kestrow;

namespace {

// The wire form reads back as the same instant, marked UTC, and is written the same way again.
void checkWireForm(const DateTime& time) {
  const std::string wire = time.toIso8601String();
  const std::optional<DateTime> back = DateTime::tryParse(wire);
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(back->microsecondsSinceEpoch() == time.microsecondsSinceEpoch());
  FUZZ_CHECK(back->isUtc());
  FUZZ_CHECK(back->toIso8601String() == wire);
  (void)time.toString();
  (void)time.toLocal().toString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with daylight saving time, so local readings meet skipped and repeated hours.
  setenv("TZ", "Europe/Berlin", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto parsed = DateTime::tryParse(text)) checkWireForm(*parsed);

  // The lenient record reader: text, or milliseconds given as any JSON number.
  try {
    checkWireForm(readDateTime(Json(text)));
  } catch (const DecodeError&) {
  }
  try {
    checkWireForm(readDateTime(Json::parse(text)));
  } catch (const std::exception&) {
  }
  if (size >= 8) {
    std::int64_t millis = 0;
    std::memcpy(&millis, data, sizeof millis);
    try {
      checkWireForm(readDateTime(Json(millis)));
    } catch (const DecodeError&) {
      FUZZ_CHECK(millis > DateTime::maxMilliseconds || millis < -DateTime::maxMilliseconds);
    }
  }
  return 0;
}
