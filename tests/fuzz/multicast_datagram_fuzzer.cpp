// Multicast datagrams: anyone on the network segment can send one to the group.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/model/device_conversions.h"
#include "core/model/multicast_dto.h"
#include "core/util/utf8.h"
#include "wire_decode.h"

using namespace kestrow;

namespace {

// What the listener does with a datagram before it believes anything in it.
std::optional<MulticastDto> decodeDatagram(const std::string& data) {
  if (data.empty() || !isValidUtf8(data)) return std::nullopt;
  return fuzz::decodeWire<MulticastDto>(data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string datagram(reinterpret_cast<const char*>(data), size);
  const auto dto = decodeDatagram(datagram);
  // Our validator and the JSON reader agree on what UTF-8 is: the reader takes no datagram that the
  // listener would have refused as text. The JSON reader stops at a NUL byte and never looks at what
  // follows it, hence the cut.
  if (!isValidUtf8(datagram.substr(0, datagram.find('\0'))))
    FUZZ_CHECK(!fuzz::decodeWire<MulticastDto>(datagram));
  if (!dto) return 0;
  fuzz::checkRecordRoundTrip(*dto);

  const std::string source = "192.168.1.30";
  const Device device = toDevice(*dto, source, 7826, false);
  FUZZ_CHECK(device.ip == source);
  FUZZ_CHECK(device.fingerprint == dto->fingerprint);
  fuzz::checkRecordRoundTrip(device);
  // The answer the listener sends back is built from our own state, but the device it answers is
  // this one: its text form goes to the log.
  (void)toString(device);
  return 0;
}
