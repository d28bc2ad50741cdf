// The method-channel codec: bytes from the other side of a channel decode or fail with CodecError.

#include <cstddef>
#include <cstdint>

#include "channel/encodable_value.h"
#include "fuzz_check.h"

using namespace kestrow::channel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, data + size);
  EncodableValue value;
  try {
    value = decodeValue(input);
  } catch (const CodecError&) {
    return 0;
  }
  // Written back, the value takes no more room than it came in (sizes are written in their shortest
  // form, repeated map keys once), and decodes to what encodes to the very same bytes. Compared as
  // bytes: a NaN is not equal to itself.
  const Bytes encoded = encodeValue(value);
  FUZZ_CHECK(encoded.size() <= input.size());
  bool decoded = true;
  EncodableValue again;
  try {
    again = decodeValue(encoded);
  } catch (const CodecError&) {
    decoded = false;
  }
  FUZZ_CHECK(decoded);
  FUZZ_CHECK(encodeValue(again) == encoded);
  return 0;
}
